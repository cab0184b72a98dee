// Window properties and the window tree through Xlib, for the X11 code that
// is not the GUI toolkit's (the listener's click test, taskbar hiding). Each
// call is one request or a few on the caller's connection, which should be
// one of display.hpp's so that a vanished window fails the call instead of
// ending the process. Includes Xlib: for .cpp files only.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pocorin::linux::x11 {

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};

struct Property {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  std::vector<unsigned char> bytes;  // format 8
  std::vector<unsigned long> items;  // format 32 (Xlib hands them out as longs)
};

struct TreeLinks {
  Window parent = 0;
  std::vector<Window> children;  // bottom to top in stacking order
};

// The property `name` of `window`, of `type` (any type by default); nothing
// when the window lacks it or the request fails.
std::optional<Property> readProperty(Display* display, Window window, Atom name, Atom type = AnyPropertyType);
Atom atom(Display* display, const char* name);
// The window's title: _NET_WM_NAME when it has one, else WM_NAME.
std::optional<std::string> windowTitle(Display* display, Window window);
bool isViewable(Display* display, Window window);
std::optional<TreeLinks> queryTree(Display* display, Window window);
// The innermost window that holds the root point (x, y), 0 when the point
// lies on the root window alone.
Window windowAtPoint(Display* display, int x, int y);
// Whether the window's _NET_WM_STATE holds `state`.
bool stateHolds(Display* display, Window window, Atom state);
// Whether an EWMH window manager announces itself.
bool windowManagerRunning(Display* display);

}  // namespace pocorin::linux::x11
