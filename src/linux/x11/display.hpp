// X11 display connections of our own, apart from the GUI toolkit's: each
// registers with one process-wide error trap, so that a request that fails on
// it (a window gone during a lookup) makes the call that sent it report
// failure instead of ending the process, as Xlib's default handler would.
// Xlib stays out of this header, so test code that includes it keeps names
// such as None and Bool free.
#pragma once

#include <memory>

typedef struct _XDisplay Display;  // same declaration as Xlib's

namespace pocorin::linux::x11 {

using XWindow = unsigned long;       // Xlib's Window (an XID)

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A new connection to the display named by $DISPLAY; empty when there is none.
DisplayPtr openDisplay();


// Waits for the server to process every request sent so far on a connection
// made by openDisplay(); true when one failed.
bool requestsFailed(Display* display);

}  // namespace pocorin::linux::x11
