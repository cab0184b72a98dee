// The Windows platform: the Win32 shell with its WebView2 web view
// (shell_win32.hpp, webview2/), the low-level hooks listener behind the
// session's lock (keyboard_win32.hpp, session_lock_win32.hpp), taskbar
// hiding, and the follower of focus that recognises password fields
// (password_focus_win32.hpp). Lines begin with "[Windows] ".
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/diag.hpp"
#include "core/platform.hpp"
#include "input/keyboard_win32.hpp"
#include "input/password_focus_win32.hpp"
#include "session/session_lock_win32.hpp"
#include "shell/shell_win32.hpp"

namespace pocorin::windows {

namespace {

std::shared_ptr<core::KeyboardManager> newListener() {
  // After a resume or an unlock the listener that serves the hooks sets them
  // again: Windows may have removed them meanwhile.
  session::SessionLock& lock = session::SessionLock::forProcess(
      [](bool afterResume) { input::rearmActiveHooks(afterResume ? input::HookRearm::resume : input::HookRearm::unlock); });
  static std::once_flag said;
  std::call_once(said, [&lock] {
    if (!lock.problem().empty()) core::printLine("[Windows] Not pausing input while the session is locked: " + lock.problem());
  });
  auto listener = input::WindowsKeyboardManager::create();
  listener->inputAllowed = [&lock] { return lock.allowed(); };
  return listener;
}

std::shared_ptr<core::PasswordFocus> followPasswordFocus() {
  auto focus = std::make_shared<input::WindowsPasswordFocus>();
  if (!focus->problem().empty()) core::printLine("[Windows] Password fields cannot be recognised: " + focus->problem());
  return focus;
}

}  // namespace

}  // namespace pocorin::windows

namespace pocorin {

core::Platform core::nativePlatform() {
  return {"[Windows] ", windows::newListener,
          [](std::string title) { windows::input::startTaskbarHiding(std::move(title)); },
          [](const core::Options& options) { return windows::shell::run(options, {}); }, windows::followPasswordFocus};
}

}  // namespace pocorin
