// Window properties and the window tree through Xlib; see properties.hpp.
#include "properties.hpp"

#include <X11/Xatom.h>

#include <algorithm>

namespace pocorin::linux::x11 {

std::optional<Property> readProperty(Display* display, Window window, Atom name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  int status = XGetWindowProperty(display, window, name, 0, 4096, False, type, &actualType, &format, &count,
                                  &remaining, &raw);
  std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (status != Success || actualType == None || !data) return std::nullopt;
  Property property{actualType, format, count, {}, {}};
  if (format == 8) {
    property.bytes.assign(data.get(), data.get() + count);
  } else if (format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data.get());
    property.items.assign(longs, longs + count);
  }
  return property;
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::optional<std::string> windowTitle(Display* display, Window window) {
  for (Atom name : {atom(display, "_NET_WM_NAME"), static_cast<Atom>(XA_WM_NAME)}) {
    if (auto property = readProperty(display, window, name); property && property->format == 8) {
      return std::string(property->bytes.begin(), property->bytes.end());
    }
  }
  return std::nullopt;
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::optional<TreeLinks> queryTree(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* raw = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &raw, &count)) return std::nullopt;
  std::unique_ptr<Window, XFreeDeleter> children(raw);
  TreeLinks links{parent, {}};
  if (children) links.children.assign(children.get(), children.get() + count);
  return links;
}

Window windowAtPoint(Display* display, int x, int y) {
  const Window root = DefaultRootWindow(display);
  Window current = root;
  for (int depth = 0; depth < 64; ++depth) {  // the tree is shallow; the bound guards a broken one
    int localX = 0;
    int localY = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, root, current, x, y, &localX, &localY, &child)) break;
    if (child == None) break;
    current = child;
  }
  return current == root ? 0 : current;
}

bool stateHolds(Display* display, Window window, Atom state) {
  auto property = readProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM);
  return property && std::find(property->items.begin(), property->items.end(), state) != property->items.end();
}

// An EWMH window manager announces itself through _NET_SUPPORTING_WM_CHECK on
// the root window, naming a window that carries the same property.
bool windowManagerRunning(Display* display) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  auto onRoot = readProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
  if (!onRoot || onRoot->items.empty()) return false;
  const Window wmWindow = onRoot->items.front();
  auto onChild = readProperty(display, wmWindow, check, XA_WINDOW);
  return onChild && !onChild->items.empty() && onChild->items.front() == wmWindow;
}

}  // namespace pocorin::linux::x11
