// The Windows platform: the Win32 shell with its WebView2 web view
// (shell_win32.hpp, webview2/), the low-level hooks listener and taskbar
// hiding (keyboard_windows.hpp). Lines begin with "[Windows] ".
#include <string>
#include <utility>

#include "core/platform.hpp"
#include "keyboard_windows.hpp"
#include "shell_win32.hpp"

Platform nativePlatform() {
  return {"[Windows] ", [] { return WindowsKeyboardManager::create(); },
          [](std::string title) { startTaskbarHiding(std::move(title)); },
          [](const shell::Options& options) { return shell::win32::run(options, {}); }};
}
