// Finding windows by title and walking up the window tree, on a connection
// of display.hpp's. Xlib stays out of this header.
#pragma once

#include <string>

#include "display.hpp"

namespace pocorin::linux::x11 {

// The first window found whose title (_NET_WM_NAME, else WM_NAME) is exactly
// `title`, preferring a viewable one; 0 when there is none.
XWindow findWindowByTitle(Display* display, const std::string& title);

// True when `window` is `ancestor` or lies below it in the window tree.
bool windowIsDescendantOf(Display* display, XWindow ancestor, XWindow window);

}  // namespace pocorin::linux::x11
