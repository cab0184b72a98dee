// The Windows global input listener (low-level keyboard and mouse hooks on a
// thread of their own) and taskbar hiding. Everything system-side goes
// through the user32 seam in win32/, so on other hosts this runs against the
// simulated desktop of tests/fakes/user32_sim. Like the Linux listeners it
// drops what it hears while its privacy gate says no (the session locked or
// disconnected: session_lock_win32.hpp).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/keyboard.hpp"
#include "core/listener.hpp"
#include "core/taskbar.hpp"
#include "windows/win32/win32.hpp"

class WindowsKeyboardManager final : public KeyboardManager,
                                     public std::enable_shared_from_this<WindowsKeyboardManager> {
  struct Token {
    explicit Token() = default;
  };

 public:
  // Listeners are shared: the listener thread and activeManager hold them too.
  static std::shared_ptr<WindowsKeyboardManager> create();
  explicit WindowsKeyboardManager(Token) {}

  // Installs the keyboard hook, and the mouse hook when `mouseCallback` is
  // not empty, on a new detached thread that then serves them; returns once
  // that thread has reported. Errors: "failed to set keyboard hook",
  // "failed to set mouse hook" (the keyboard hook is removed again).
  Error Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) override;
  // Removes the hooks. Error: "failed to unhook keyboard: <system text>",
  // in which case the keyboard hook stays recorded and nothing is printed.
  Error Stop() override;

  // The listener thread's parts.
  HHOOK setKeyHook();    // names this listener in activeManager, installs WH_KEYBOARD_LL
  HHOOK setMouseHook();  // the same for WH_MOUSE_LL
  void messageLoop();

  shell::Context* ctx = nullptr;
  std::atomic<HHOOK> keyHookID{nullptr};
  std::atomic<HHOOK> mouseHookID{nullptr};
  KeyCallback keyCallback;
  MouseCallback mouseCallback;
  std::atomic<bool> running{false};
  // The privacy gate, asked by the hook procedures (it must answer at once);
  // empty: always open. Set before Start.
  std::function<bool()> inputAllowed;

 private:
  void listen(listener::StartReport& report);
};

// The listener the hook procedures serve: set by every hook installation of
// any listener, never cleared.
extern std::atomic<std::shared_ptr<WindowsKeyboardManager>> activeManager;

// The hook procedures. Both hand the event on with CallNextHookEx and return
// its result unchanged.
LRESULT CALLBACK keyboardCallback(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK mouseLLCallback(int nCode, WPARAM wParam, LPARAM lParam);

// True unless the point lies on the window titled "Pocorin" or a window
// below it; also true when that window or any window at the point is missing.
bool globalClickIsOutsideApp(std::int32_t x, std::int32_t y);
// True when `window` is `ancestor` or lies below it (parents and owners).
bool windowIsDescendantOf(HWND ancestor, HWND window);

// Taskbar hiding: one attempt to give the window with this title the tool
// window style (and take the app window style away), and the test of it.
void hideWindowFromTaskbar(std::string_view title);
bool isWindowHiddenFromTaskbar(std::string_view title);

inline constexpr int kTaskbarAttempts = TaskbarRetry{}.attempts;
inline constexpr std::chrono::milliseconds kTaskbarRetryWait = TaskbarRetry{}.wait;

// The taskbar task (taskbar.hpp's loop): up to 50 attempts, `pause` after
// each failed one. Runs on the caller's thread.
void runTaskbarHiding(std::string_view title, const std::function<void()>& pause);
// The same on a detached thread, waiting kTaskbarRetryWait between attempts.
void startTaskbarHiding(std::string title);

// The system's text for an error code, without its trailing line break.
std::string systemErrorText(DWORD code);
