// The program's own window, found by its title, and walking up the window
// tree, on a connection of display.hpp's. Xlib stays out of this header.
#pragma once

#include <string>

#include "display.hpp"

// The program's own top-level window (its XID), handed over by the GTK shell
// once it has created it; 0 before that and after the shell has ended.
// Any thread.
void setOwnWindow(XWindow window);
XWindow ownWindow();

// The program's own window when its title (_NET_WM_NAME, else WM_NAME) is
// exactly `title` now, read afresh; 0 otherwise. Another client's window of
// the same title never counts, whatever it claims (_NET_WM_PID is written by
// each client itself).
XWindow findOwnWindowByTitle(Display* display, const std::string& title);

// True when `window` is `ancestor` or lies below it in the window tree.
bool windowIsDescendantOf(Display* display, XWindow ancestor, XWindow window);
