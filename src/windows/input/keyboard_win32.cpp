// Windows backend: the global input listener and taskbar hiding.
//
// Implements:
// - WindowsKeyboardManager: WH_KEYBOARD_LL and WH_MOUSE_LL hooks installed by a
//   detached listener thread that then waits in GetMessageW, where the system
//   calls the hook procedures; the hooks set again when Windows may have
//   removed them; Stop ends the thread.
// - keyboardCallback / mouseLLCallback: report key-downs of keys in keyNames
//   and left-button presses outside the program's window, unless the privacy
//   gate is closed; every event goes on unchanged through CallNextHookEx.
//   They take no lock and wait for nobody.
// - Taskbar hiding: WS_EX_TOOLWINDOW on, WS_EX_APPWINDOW off, the shown
//   window's button deleted, confirmed, up to 50 attempts on a background
//   thread; only ever on this process's own window.
#include "keyboard_win32.hpp"

#include <array>
#include <system_error>
#include <thread>
#include <utility>

#include "core/diag.hpp"
#include "core/listener.hpp"
#include "core/taskbar.hpp"
#include "windows/shell/taskbar_tab_win32.hpp"
#include "windows/win32/wide.hpp"

namespace pocorin::windows::input {

namespace {

constexpr std::string_view kLinePrefix = "[Windows] ";
constexpr const wchar_t* kAppWindowTitle = L"Pocorin";
constexpr UINT kFrameChangeFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
static_assert(kFrameChangeFlags == 0x0037);

void printLine(std::string_view text) {
  std::string whole(kLinePrefix);
  whole += text;
  core::printLine(whole);
}

// Windows whose title may match the program's: enough for any desktop; the
// cap only ends a walk that a window destroyed under it could keep going.
constexpr int kMostWindowsWithTheTitle = 256;

const char* reasonText(HookRearm why) {
  switch (why) {
    case HookRearm::resume: return "resume";
    case HookRearm::unlock: return "unlock";
    case HookRearm::missedInput: return "input they missed";
  }
  return "a request";
}

}  // namespace

HWND findOwnWindow(const wchar_t* title) {
  const DWORD self = GetCurrentProcessId();
  HWND window = nullptr;
  for (int seen = 0; seen < kMostWindowsWithTheTitle; ++seen) {
    window = FindWindowExW(nullptr, window, nullptr, title);
    if (window == nullptr) return nullptr;
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) != 0 && owner == self) return window;
  }
  return nullptr;
}

std::atomic<std::shared_ptr<WindowsKeyboardManager>> activeManager;

// ---- the listener ----

std::shared_ptr<WindowsKeyboardManager> WindowsKeyboardManager::create() {
  return std::make_shared<WindowsKeyboardManager>(Token{});
}

core::Error WindowsKeyboardManager::Start(core::Context* context, core::KeyCallback onKey, core::MouseCallback onClick) {
  ctx = context;
  keyCallback = std::move(onKey);
  mouseCallback = std::move(onClick);
  running.store(true);

  auto report = std::make_shared<core::StartReport>();
  try {
    std::thread([self = shared_from_this(), report] { self->listen(*report); }).detach();
  } catch (const std::system_error&) {
    return "failed to start listener thread";
  }
  return report->await();
}

void WindowsKeyboardManager::listen(core::StartReport& report) {
  // A hook procedure that answers late is removed by Windows: this thread
  // runs ahead of the program's ordinary work.
  (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  core::printKeyListenerStarting(kLinePrefix);
  keyHookID.store(setKeyHook());
  if (keyHookID.load() == nullptr) {
    report.report("failed to set keyboard hook");
    return;
  }
  if (mouseCallback) {
    core::printMouseListenerStarting(kLinePrefix);
    mouseHookID.store(setMouseHook());
    if (mouseHookID.load() == nullptr) {
      (void)UnhookWindowsHookEx(keyHookID.exchange(nullptr));
      report.report("failed to set mouse hook");
      return;
    }
  }
  lastHeard.store(GetTickCount());
  const UINT_PTR check = SetTimer(nullptr, 0, kInputCheckPeriodMs, nullptr);
  threadId.store(GetCurrentThreadId());
  report.report(std::nullopt);
  messageLoop();
  threadId.store(0);  // nobody posts to a thread that has gone
  if (check != 0) (void)KillTimer(nullptr, check);
}

HHOOK WindowsKeyboardManager::setKeyHook() {
  activeManager.store(shared_from_this());
  return SetWindowsHookExW(WH_KEYBOARD_LL, keyboardCallback, nullptr, 0);
}

HHOOK WindowsKeyboardManager::setMouseHook() {
  activeManager.store(shared_from_this());
  return SetWindowsHookExW(WH_MOUSE_LL, mouseLLCallback, nullptr, 0);
}

void WindowsKeyboardManager::messageLoop() {
  // While hooks are installed the system calls them from inside GetMessageW,
  // so the loop normally sits in its first call for the listener's life.
  // The thread's own messages (no window) are handled here.
  MSG message{};
  while (running.load()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    if (message.hwnd == nullptr && message.message == kRearmHooksMessage) {
      reinstallHooks(static_cast<HookRearm>(message.wParam));
      continue;
    }
    if (message.hwnd == nullptr && message.message == WM_TIMER) {
      checkMissedInput();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WindowsKeyboardManager::rearmHooks(HookRearm why) {
  if (!running.load()) return;
  if (DWORD thread = threadId.load()) (void)PostThreadMessageW(thread, kRearmHooksMessage, static_cast<WPARAM>(why), 0);
}

void rearmActiveHooks(HookRearm why) {
  if (auto manager = activeManager.load()) manager->rearmHooks(why);
}

void WindowsKeyboardManager::reinstallHooks(HookRearm why) {
  std::lock_guard guard(hookLock_);
  if (!running.load()) return;
  const std::string after = std::string(" after ") + reasonText(why);
  HHOOK keyboard = setKeyHook();
  if (keyboard == nullptr) {
    printLine("Hooks not set again" + after + ": failed to set keyboard hook");
    return;
  }
  HHOOK mouse = nullptr;
  if (mouseCallback) {
    mouse = setMouseHook();
    if (mouse == nullptr) {
      (void)UnhookWindowsHookEx(keyboard);
      printLine("Hooks not set again" + after + ": failed to set mouse hook");
      return;
    }
  }
  // No hook procedure runs in between: they are called only while this
  // thread waits in GetMessageW.
  if (HHOOK old = keyHookID.exchange(keyboard)) (void)UnhookWindowsHookEx(old);
  if (mouse) {
    if (HHOOK old = mouseHookID.exchange(mouse)) (void)UnhookWindowsHookEx(old);
  }
  lastHeard.store(GetTickCount());
  printLine("Hooks set again" + after);
}

void WindowsKeyboardManager::checkMissedInput() {
  // Only with both hooks: a keyboard hook alone never sees the mouse's input.
  if (!mouseCallback || (inputAllowed && !inputAllowed())) return;
  LASTINPUTINFO info{};
  info.cbSize = sizeof(LASTINPUTINFO);
  if (!GetLastInputInfo(&info)) return;
  // Tick counts wrap after 49.7 days: compare their difference.
  const auto newer = static_cast<std::int32_t>(info.dwTime - lastHeard.load());
  if (newer > static_cast<std::int32_t>(kMissedInputMs)) reinstallHooks(HookRearm::missedInput);
}

core::Error WindowsKeyboardManager::Stop() {
  std::lock_guard guard(hookLock_);
  running.store(false);
  // The thread leaves its loop at the quit message (or at once, when it is
  // handling another message now and sees running cleared).
  if (DWORD thread = threadId.exchange(0)) (void)PostThreadMessageW(thread, WM_QUIT, 0, 0);
  if (HHOOK mouse = mouseHookID.exchange(nullptr)) (void)UnhookWindowsHookEx(mouse);
  if (HHOOK keyboard = keyHookID.load()) {
    if (!UnhookWindowsHookEx(keyboard)) return "failed to unhook keyboard: " + systemErrorText(GetLastError());
    keyHookID.store(nullptr);
  }
  core::printStopped(kLinePrefix);
  return std::nullopt;
}

// ---- hook procedures ----
// Callbacks run here on the listener thread; nothing may escape into the system.

namespace {

bool heard(const WindowsKeyboardManager& manager) { return !manager.inputAllowed || manager.inputAllowed(); }

// Every call of a hook procedure proves its hook alive.
void noteHookCall(const std::shared_ptr<WindowsKeyboardManager>& manager) {
  if (manager) manager->lastHeard.store(GetTickCount(), std::memory_order_relaxed);
}

}  // namespace

LRESULT CALLBACK keyboardCallback(int nCode, WPARAM wParam, LPARAM lParam) {
  auto manager = activeManager.load();
  noteHookCall(manager);
  if (nCode >= 0 && wParam == WM_KEYDOWN) {
    if (manager && heard(*manager)) {
      const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
      if (const std::string* name = core::keyName(event->vkCode); name && manager->keyCallback) {
        try {
          manager->keyCallback(*name);
        } catch (...) {  // the key still goes on to its window
          core::printFailed(std::string(kLinePrefix) + "the key callback");
        }
      }
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT CALLBACK mouseLLCallback(int nCode, WPARAM wParam, LPARAM lParam) {
  auto manager = activeManager.load();
  noteHookCall(manager);
  if (nCode >= 0 && wParam == WM_LBUTTONDOWN) {
    if (manager && manager->mouseCallback && heard(*manager)) {
      const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      if (globalClickIsOutsideApp(event->pt.x, event->pt.y)) {
        try {
          manager->mouseCallback();
        } catch (...) {  // the click still goes on to its window
          core::printFailed(std::string(kLinePrefix) + "the click callback");
        }
      }
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool globalClickIsOutsideApp(std::int32_t x, std::int32_t y) {
  // Afresh, for the window may come and go; the hook allocates nothing for it.
  HWND app = findOwnWindow(kAppWindowTitle);
  if (app == nullptr) return true;
  HWND hit = WindowFromPoint(POINT{x, y});
  if (hit == nullptr) return true;
  return !windowIsDescendantOf(app, hit);
}

bool windowIsDescendantOf(HWND ancestor, HWND window) {
  while (window != nullptr) {
    if (window == ancestor) return true;
    window = GetParent(window);
  }
  return false;
}

// ---- taskbar hiding ----

bool hideWindowFromTaskbar(std::string_view title) {
  HWND window = findOwnWindow(win32::widen(title).c_str());
  if (window == nullptr) {
    printLine("Window not found, retrying...");
    return false;
  }
  LONG style = GetWindowLongW(window, GWL_EXSTYLE);
  LONG hidden = (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
  (void)SetWindowLongW(window, GWL_EXSTYLE, hidden);
  (void)SetWindowPos(window, nullptr, 0, 0, 0, 0, kFrameChangeFlags);
  // The style decides the button at the next show; a window on the screen
  // keeps the one it has until the taskbar is told to delete it.
  bool buttonGone = true;
  if (IsWindowVisible(window)) {
    if (core::Error failed = shell::deleteTaskbarTab(window)) {
      printLine("Taskbar button not deleted: " + *failed);
      buttonGone = false;
    }
  }
  printLine("Window hidden from taskbar");
  return buttonGone;
}

bool isWindowHiddenFromTaskbar(std::string_view title) {
  HWND window = findOwnWindow(win32::widen(title).c_str());
  if (window == nullptr) return false;
  return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

namespace {

bool attemptTaskbarHiding(std::string_view title) {
  const bool buttonGone = hideWindowFromTaskbar(title);
  return isWindowHiddenFromTaskbar(title) && buttonGone;
}

}  // namespace

void runTaskbarHiding(std::string_view title, const std::function<void()>& pause) {
  core::retryTaskbarHiding(kLinePrefix, [title] { return attemptTaskbarHiding(title); }, pause, kTaskbarAttempts);
}

void startTaskbarHiding(std::string title) {
  core::startTaskbarTask(std::string(kLinePrefix), [title = std::move(title)] { return attemptTaskbarHiding(title); },
                   {kTaskbarAttempts, kTaskbarRetryWait});
}

std::string systemErrorText(DWORD code) {
  std::array<WCHAR, 512> buffer{};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  if (length == 0) return "error " + std::to_string(code);
  std::string text = win32::narrow(std::wstring_view(buffer.data(), length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace pocorin::windows::input
