// Keeping the window on a screen that exists: after screens were added,
// removed or resized, and whenever the tray shows the window, a window of
// which less than half lies on the screens' work areas goes back to its start
// spot (the options' startSpot, where the program puts it), on the primary
// screen. The decision is the same on every platform; the backend
// (PageBackend) tells where the window and the work areas are and moves it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/shell.hpp"

namespace shell {

class PageBackend;

// A rectangle of the desktop in the window system's coordinates (GTK:
// logical pixels; Windows: physical pixels).
struct Area {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The window's frame and every screen's work area (the screen less its
// docked bars), in one coordinate system.
struct Desktop {
  Area window;
  std::vector<Area> workAreas;
};

// Whether at least half of `window` lies on the work areas taken together
// (a window across two screens counts both parts once each, screens that
// overlap count once). An empty window counts as its top-left pixel.
bool mostlyOnScreen(const Area& window, const std::vector<Area>& workAreas);

// On the UI thread: moves the window to `startSpot` on the primary screen (the
// first one when none is primary; without a start spot, the work area's
// top-left corner) unless it is mostly on screen; true when it moved it.
// Without a work area or a screen list it does nothing.
bool keepOnScreen(PageBackend& backend, const StartSpot& startSpot);

}  // namespace shell
