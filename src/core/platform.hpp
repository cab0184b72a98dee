// The seam between the core and a platform: one table of what the host needs
// of the platform, which each platform fills in one file
// (linux/platform_linux.cpp, windows/platform_windows.cpp); tests fill
// their own. Nothing here names a platform.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "error.hpp"
#include "keyboard.hpp"
#include "password_focus.hpp"

namespace pocorin::core {

struct Options;

struct Platform {
  std::string linePrefix;  // "[Windows] " or "[Linux] ": begins the listener's and taskbar task's lines
  // A new global input listener for this session.
  std::function<std::shared_ptr<KeyboardManager>()> newKeyboardManager;
  // Starts the background task that takes the window titled `title` off the
  // taskbar, and returns.
  std::function<void(std::string title)> hideFromTaskbar;
  // Creates the window hidden, loads the page and serves the UI loop until
  // quit (the desktop application shell); an error when it cannot run.
  std::function<Error(const Options& options)> runShell;
  // Starts following the keyboard focus (App asks once a run) and returns
  // what tells whether a password field has it. Where it cannot tell (no
  // accessibility to ask), the platform has said so in one line and the
  // answer is always no. Empty: no follower at all.
  std::function<std::shared_ptr<PasswordFocus>()> followPasswordFocus;
};

// The platform this program was built for.
Platform nativePlatform();

}  // namespace pocorin::core
