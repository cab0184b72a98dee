#include "desktop.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace x11test {
namespace {

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The 32-bit items of a window property (empty when it is missing).
std::vector<unsigned long> propertyItems(Display* display, Window window, const char* name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format,
                         &count, &remaining, &data) == Success && data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

bool wmRunning(Display* display) {
  return propertyItems(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() == 1;
}

// A managed top-level window carries WM_STATE, written by the window manager.
bool managedOrNoManager(Display* display, Window window) {
  return !wmRunning(display) || !propertyItems(display, window, "WM_STATE", AnyPropertyType).empty();
}

// Whether the window manager still lists any of `windows` as a client.
bool stillListed(Display* display, const std::vector<Window>& windows) {
  for (unsigned long client : propertyItems(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (std::find(windows.begin(), windows.end(), client) != windows.end()) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Desktop> Desktop::open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  return std::unique_ptr<Desktop>(new Desktop(display));
}

Desktop::~Desktop() {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) XDestroyWindow(display_, *it);
  XSync(display_, False);
  // The next connection gets the same window ids. A window manager that has
  // not finished letting go of these windows would write its state for them
  // onto the next test's windows, so wait until it no longer lists them.
  for (int i = 0; i < 200 && stillListed(display_, windows_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(display_);
}

XWindow Desktop::createUnmappedWindow(const std::string& title) {
  Window root = DefaultRootWindow(display_);
  Window window = XCreateSimpleWindow(display_, root, 0, 0, 50, 50, 0, 0, WhitePixel(display_, 0));
  windows_.push_back(window);
  setTitle(window, title);
  XSync(display_, False);
  return window;
}

XWindow Desktop::createUnmanagedWindow(const std::string& title) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window window = XCreateWindow(display_, DefaultRootWindow(display_), 20, 20, 50, 50, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
  windows_.push_back(window);
  setTitle(window, title);
  XMapRaised(display_, window);
  XSync(display_, False);
  for (int i = 0; i < 200 && !viewable(display_, window); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return window;
}

XWindow Desktop::createWindow(const std::string& title, int x, int y, int width, int height, XWindow parent,
                              TitleKind kind) {
  const bool topLevel = parent == 0;
  Window root = DefaultRootWindow(display_);
  Window window = XCreateSimpleWindow(display_, topLevel ? root : parent, x, y, width, height, 0, 0,
                                      WhitePixel(display_, 0));
  windows_.push_back(window);
  if (topLevel) {
    // Ask the window manager to keep the place given.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, window, &hints);
  }
  if (kind == TitleKind::NetWmName) {
    setTitle(window, title);
  } else {
    XStoreName(display_, window, title.c_str());
  }
  XMapRaised(display_, window);
  XSync(display_, False);
  for (int i = 0; i < 200 && !(viewable(display_, window) && (!topLevel || managedOrNoManager(display_, window)));
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the manager finish placing it
  return window;
}

void Desktop::setTitle(XWindow window, const std::string& title) {
  XStoreName(display_, window, title.c_str());
  Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  XChangeProperty(display_, window, netWmName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XSync(display_, False);
}

void Desktop::destroyWindow(XWindow window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
  std::erase(windows_, window);
}

std::vector<std::string> Desktop::netWmState(XWindow window) {
  std::vector<std::string> names;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  if (XGetWindowProperty(display_, window, state, 0, 64, False, XA_ATOM, &actual, &format, &count, &remaining,
                         &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(display_, atoms[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    }
  }
  if (data) XFree(data);
  return names;
}

void Desktop::setNetWmState(XWindow window, const std::vector<std::string>& states) {
  std::vector<Atom> atoms;
  for (const auto& name : states) atoms.push_back(XInternAtom(display_, name.c_str(), False));
  Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  XSync(display_, False);
}

bool Desktop::hasExtension(const std::string& name) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  return XQueryExtension(display_, name.c_str(), &opcode, &event, &error);
}

bool Desktop::windowManagerRunning() { return wmRunning(display_); }

void Desktop::lockGroup(unsigned group) {
  XkbLockGroup(display_, XkbUseCoreKbd, group);
  XSync(display_, False);
}

void Desktop::tapKeycode(unsigned keycode) {
  XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
  XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
  XSync(display_, False);
}

bool setxkbmap(const std::string& args) { return std::system(("setxkbmap " + args + " >/dev/null 2>&1").c_str()) == 0; }

bool xdotool(const std::string& args) {
  std::string command = "xdotool " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

KeyCallback Recorder::keys() {
  return [this](const std::string& name) { add(name); };
}

MouseCallback Recorder::clicks() {
  return [this] { add(kClick); };
}

void Recorder::add(std::string event) {
  std::lock_guard guard(lock_);
  events_.push_back(std::move(event));
  arrived_.notify_all();
}

std::optional<std::vector<std::string>> Recorder::until(const std::string& sentinel,
                                                        std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  std::vector<std::string>::iterator found;
  bool arrived = arrived_.wait_for(guard, timeout, [&] {
    found = std::find(events_.begin(), events_.end(), sentinel);
    return found != events_.end();
  });
  if (!arrived) return std::nullopt;
  std::vector<std::string> before(events_.begin(), found);
  events_.clear();
  return before;
}

std::vector<std::string> Recorder::all() {
  std::lock_guard guard(lock_);
  return events_;
}

}  // namespace x11test
