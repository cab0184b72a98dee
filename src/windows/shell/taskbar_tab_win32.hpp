// Taking a shown window's button off the taskbar. Explorer adds a button when
// an unowned window without WS_EX_TOOLWINDOW is shown and follows a later
// change of that style only when the window is hidden and shown again
// ("Managing Taskbar Buttons"); ITaskbarList::DeleteTab takes the button away
// while the window stays on the screen.
#pragma once

#include "core/error.hpp"
#include "windows/win32/win32.hpp"

// On the calling thread: COM for this thread (and only for this call), the
// shell's taskbar list, HrInit, DeleteTab(window). An error names the step
// that failed ("no taskbar list: 0x80040154").
Error deleteTaskbarTab(HWND window);
