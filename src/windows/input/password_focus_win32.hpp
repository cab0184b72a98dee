// Follows the keyboard focus on the Windows desktop and tells whether the
// focused object is a password field.
//
// A thread of its own installs an out-of-context WinEvent hook for
// EVENT_OBJECT_FOCUS and waits in its message loop, where the system calls
// the hook at each change of focus (nothing while the focus stays put, and
// nothing on the low-level hooks' thread, which keeps returning at once).
// Each focused object is judged through MSAA: its state holds
// STATE_SYSTEM_PROTECTED (a password EDIT, a browser's password input, and
// through the system's UI Automation bridge a provider whose IsPassword is
// true). An object that cannot be asked counts as no password field.
#pragma once

#include "core/password_focus.hpp"

class WindowsPasswordFocus final : public FollowedPasswordFocus {
 public:
  // Starts the thread and returns once the hook is installed, or could not be.
  WindowsPasswordFocus();
  WindowsPasswordFocus(const WindowsPasswordFocus&) = delete;
  WindowsPasswordFocus& operator=(const WindowsPasswordFocus&) = delete;
  // problem(), when the focus is not followed: "no focus events".
};

// The judgement of one MSAA state: a password field's holds STATE_SYSTEM_PROTECTED.
bool isPasswordState(long state);
