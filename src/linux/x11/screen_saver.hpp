// The X screen saver extension (libXss): whether the server's screen saver
// is on now. The X11 listener drops what it hears while it is.
#pragma once

#include "display.hpp"

namespace pocorin::linux::x11 {

// True while the server reports its saver on; false without the extension.
// One round trip on `display`.
bool screenSaverOn(Display* display);

}  // namespace pocorin::linux::x11
