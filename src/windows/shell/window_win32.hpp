// The Win32 backend's window helpers: DPI, work areas, the frameless
// window's decorations and the system's resize edges.
#pragma once

#include <windows.h>

#include "host/edge.hpp"
#include "core/shell.hpp"

namespace shell::win32 {

// The window's DPI (96 where the system cannot tell).
UINT dpiOf(HWND hwnd);
// No shadow, border or rounded corners around a frameless window; a
// translucent one blended by its alpha, with no backdrop material.
void applyDecorations(HWND hwnd, const Options& options);
RECT workAreaOf(HWND hwnd);
// The non-client hit-test value the system resizes `edge` from.
LRESULT hitTestFor(Edge edge);

}  // namespace shell::win32
