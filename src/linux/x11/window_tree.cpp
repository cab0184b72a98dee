// The program's own window by title, and walking up the window tree (X11);
// see window_tree.hpp.
#include "window_tree.hpp"

#include <X11/Xlib.h>

#include <atomic>

#include "properties.hpp"

using namespace x11;

namespace {

std::atomic<XWindow> handedOver{0};

}  // namespace

void setOwnWindow(XWindow window) { handedOver.store(window); }

XWindow ownWindow() { return handedOver.load(); }

XWindow findOwnWindowByTitle(Display* display, const std::string& title) {
  const XWindow own = ownWindow();
  if (!own) return 0;
  return windowTitle(display, own) == title ? own : 0;
}

bool windowIsDescendantOf(Display* display, XWindow ancestor, XWindow window) {
  if (!ancestor) return false;
  while (window != 0) {
    if (window == ancestor) return true;
    auto links = queryTree(display, window);
    if (!links) return false;
    window = links->parent;
  }
  return false;
}
