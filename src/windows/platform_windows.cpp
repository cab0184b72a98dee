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

namespace {

std::shared_ptr<KeyboardManager> newListener() {
  // After a resume or an unlock the listener that serves the hooks sets them
  // again: Windows may have removed them meanwhile.
  SessionLock& lock = SessionLock::forProcess(
      [](bool afterResume) { rearmActiveHooks(afterResume ? HookRearm::resume : HookRearm::unlock); });
  static std::once_flag said;
  std::call_once(said, [&lock] {
    if (!lock.problem().empty()) diag::line("[Windows] Not pausing input while the session is locked: " + lock.problem());
  });
  auto listener = WindowsKeyboardManager::create();
  listener->inputAllowed = [&lock] { return lock.allowed(); };
  return listener;
}

std::shared_ptr<PasswordFocus> followPasswordFocus() {
  auto focus = std::make_shared<WindowsPasswordFocus>();
  if (!focus->problem().empty()) diag::line("[Windows] Password fields cannot be recognised: " + focus->problem());
  return focus;
}

}  // namespace

Platform nativePlatform() {
  return {"[Windows] ", newListener, [](std::string title) { startTaskbarHiding(std::move(title)); },
          [](const shell::Options& options) { return shell::win32::run(options, {}); }, followPasswordFocus};
}
