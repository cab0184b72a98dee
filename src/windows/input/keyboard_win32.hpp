// The Windows global input listener (low-level keyboard and mouse hooks on a
// thread of their own) and taskbar hiding. Everything system-side goes
// through the user32 seam in win32/, so on other hosts this runs against the
// simulated desktop of tests/fakes/user32_sim. Like the Linux listeners it
// drops what it hears while its privacy gate says no (the session locked or
// disconnected: session_lock_win32.hpp).
//
// Windows removes a low-level hook without telling anyone when its procedure
// takes longer than LowLevelHooksTimeout (typical after a resume or under
// load), so the listener sets its hooks again after a resume and an unlock
// (rearmHooks, called by the session watch), and by itself when
// GetLastInputInfo shows input that no hook of its saw for a few seconds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/keyboard.hpp"
#include "core/listener.hpp"
#include "core/taskbar.hpp"
#include "windows/win32/win32.hpp"

namespace pocorin::windows::input {

// Why the hooks are set again.
enum class HookRearm : WPARAM { resume = 1, unlock = 2, missedInput = 3 };

// The listener thread's own messages (posted to it, no window).
inline constexpr UINT kRearmHooksMessage = WM_APP + 0x36;  // wParam: a HookRearm
// How often the listener thread compares the session's last input with what
// its hooks saw, and how much newer that input must be to count as missed.
inline constexpr UINT kInputCheckPeriodMs = 1000;
inline constexpr DWORD kMissedInputMs = 3000;

class WindowsKeyboardManager final : public core::KeyboardManager,
                                     public std::enable_shared_from_this<WindowsKeyboardManager> {
  struct Token {
    explicit Token() = default;
  };

 public:
  // Listeners are shared: the listener thread and activeManager hold them too.
  static std::shared_ptr<WindowsKeyboardManager> create();
  explicit WindowsKeyboardManager(Token) {}

  // Installs the keyboard hook, and the mouse hook when `mouseCallback` is
  // not empty, on a new detached thread (at above-normal priority, so that
  // the hook procedures answer in time) that then serves them; returns once
  // that thread has reported. Errors: "failed to set keyboard hook",
  // "failed to set mouse hook" (the keyboard hook is removed again).
  core::Error Start(core::Context* ctx, core::KeyCallback keyCallback, core::MouseCallback mouseCallback) override;
  // Removes the hooks and ends the listener thread. Error: "failed to unhook
  // keyboard: <system text>", in which case the keyboard hook stays recorded
  // and nothing is printed (the thread still ends, and the system removes a
  // thread's hooks with it).
  core::Error Stop() override;
  // From any thread: asks the listener thread to set both hooks again. Does
  // nothing before Start has installed them or after Stop.
  void rearmHooks(HookRearm why);

  // The listener thread's parts.
  HHOOK setKeyHook();    // names this listener in activeManager, installs WH_KEYBOARD_LL
  HHOOK setMouseHook();  // the same for WH_MOUSE_LL
  void messageLoop();
  // New hooks first, then the old ones removed (Windows may have removed
  // them already); prints "[Windows] Hooks set again after <why>".
  void reinstallHooks(HookRearm why);
  // Re-installs when the session's last input is kMissedInputMs newer than
  // the last call of a hook procedure (not while the privacy gate is closed).
  void checkMissedInput();

  core::Context* ctx = nullptr;
  std::atomic<HHOOK> keyHookID{nullptr};
  std::atomic<HHOOK> mouseHookID{nullptr};
  core::KeyCallback keyCallback;
  core::MouseCallback mouseCallback;
  std::atomic<bool> running{false};
  std::atomic<DWORD> threadId{0};   // the listener thread while it serves hooks
  std::atomic<DWORD> lastHeard{0};  // GetTickCount() at the last hook call or installation
  // The privacy gate, asked by the hook procedures (it must answer at once);
  // empty: always open. Set before Start.
  std::function<bool()> inputAllowed;

 private:
  void listen(core::StartReport& report);
  std::mutex hookLock_;  // Stop and a re-installation, never the hook procedures
};

// The listener the hook procedures serve: set by every hook installation of
// any listener, never cleared.
extern std::atomic<std::shared_ptr<WindowsKeyboardManager>> activeManager;

// Asks the listener in activeManager, if any, to set its hooks again.
void rearmActiveHooks(HookRearm why);

// The hook procedures. Both hand the event on with CallNextHookEx and return
// its result unchanged.
LRESULT CALLBACK keyboardCallback(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK mouseLLCallback(int nCode, WPARAM wParam, LPARAM lParam);

// The program's own window with this title: the top-level windows titled so
// are looked up afresh (FindWindowExW), and the first that belongs to this
// process is taken; another program's window of the same title (an Explorer
// window showing the install folder, a second instance) never is.
HWND findOwnWindow(const wchar_t* title);

// True unless the point lies on the program's own window titled "Pocorin" or
// a window below it; also true when that window or any window at the point is
// missing.
bool globalClickIsOutsideApp(std::int32_t x, std::int32_t y);
// True when `window` is `ancestor` or lies below it (parents and owners).
bool windowIsDescendantOf(HWND ancestor, HWND window);

// Taskbar hiding: one attempt to give the program's window with this title
// the tool window style (and take the app window style away), and the test
// of it. A shown window keeps its button after that change, so the attempt
// also deletes the button (shell/taskbar_tab_win32.hpp); it returns false when
// that failed ("[Windows] Taskbar button not deleted: <why>"), and the
// attempt counts as failed.
bool hideWindowFromTaskbar(std::string_view title);
bool isWindowHiddenFromTaskbar(std::string_view title);

inline constexpr int kTaskbarAttempts = core::TaskbarRetry{}.attempts;
inline constexpr std::chrono::milliseconds kTaskbarRetryWait = core::TaskbarRetry{}.wait;

// The taskbar task (taskbar.hpp's loop): up to 50 attempts, `pause` after
// each failed one. Runs on the caller's thread.
void runTaskbarHiding(std::string_view title, const std::function<void()>& pause);
// The same on a detached thread, waiting kTaskbarRetryWait between attempts.
void startTaskbarHiding(std::string title);

// The system's text for an error code, without its trailing line break.
std::string systemErrorText(DWORD code);

}  // namespace pocorin::windows::input
