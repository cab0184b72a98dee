// Finding a window by title and walking up the window tree (X11); see
// window_tree.hpp.
#include "window_tree.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <deque>
#include <utility>

#include "properties.hpp"

namespace pocorin::linux::x11 {

using namespace x11;

XWindow findWindowByTitle(Display* display, const std::string& title) {
  Window firstMatch = 0;
  auto matches = [&](Window window) {
    if (windowTitle(display, window) != title) return false;
    if (isViewable(display, window)) return true;
    if (!firstMatch) firstMatch = window;
    return false;
  };
  // A window manager lists the windows it manages; that is one read instead
  // of a walk over the whole tree.
  const Window root = DefaultRootWindow(display);
  if (auto clients = readProperty(display, root, atom(display, "_NET_CLIENT_LIST"), XA_WINDOW)) {
    for (Window window : clients->items) {
      if (matches(window)) return window;
    }
  }
  // Otherwise the top-level windows, and the windows a window manager's
  // frames hold: titles live there, not deeper in a toolkit's own windows.
  constexpr int kTitleDepth = 3;
  std::deque<std::pair<Window, int>> pending{{root, 0}};
  while (!pending.empty()) {
    const auto [window, depth] = pending.front();
    pending.pop_front();
    if (window != root && matches(window)) return window;
    if (depth == kTitleDepth) continue;
    if (auto links = queryTree(display, window)) {
      // Topmost first: among equals, the one the user sees wins.
      for (auto child = links->children.rbegin(); child != links->children.rend(); ++child) {
        pending.emplace_back(*child, depth + 1);
      }
    }
  }
  return firstMatch;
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

}  // namespace pocorin::linux::x11
