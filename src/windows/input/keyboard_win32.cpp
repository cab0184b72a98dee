// Windows backend: the global input listener and taskbar hiding.
//
// Implements:
// - WindowsKeyboardManager: WH_KEYBOARD_LL and WH_MOUSE_LL hooks installed by a
//   detached listener thread that then waits in GetMessageW, where the system
//   calls the hook procedures.
// - keyboardCallback / mouseLLCallback: report key-downs of keys in keyNames
//   and left-button presses outside the program's window, unless the privacy
//   gate is closed; every event goes on unchanged through CallNextHookEx.
//   They take no lock and wait for nobody.
// - Taskbar hiding: WS_EX_TOOLWINDOW on, WS_EX_APPWINDOW off, confirmed, up to
//   50 attempts on a background thread.
#include "keyboard_win32.hpp"

#include <array>
#include <system_error>
#include <thread>
#include <utility>

#include "core/diag.hpp"
#include "core/listener.hpp"
#include "core/taskbar.hpp"
#include "windows/win32/wide.hpp"

namespace {

constexpr std::string_view kLinePrefix = "[Windows] ";
constexpr const wchar_t* kAppWindowTitle = L"Pocorin";
constexpr UINT kFrameChangeFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
static_assert(kFrameChangeFlags == 0x0037);

void printLine(std::string_view text) {
  std::string whole(kLinePrefix);
  whole += text;
  diag::line(whole);
}

HWND findAppWindow(std::string_view title) { return FindWindowW(nullptr, win32::widen(title).c_str()); }

}  // namespace

std::atomic<std::shared_ptr<WindowsKeyboardManager>> activeManager;

// ---- the listener ----

std::shared_ptr<WindowsKeyboardManager> WindowsKeyboardManager::create() {
  return std::make_shared<WindowsKeyboardManager>(Token{});
}

Error WindowsKeyboardManager::Start(shell::Context* context, KeyCallback onKey, MouseCallback onClick) {
  ctx = context;
  keyCallback = std::move(onKey);
  mouseCallback = std::move(onClick);
  running.store(true);

  auto report = std::make_shared<listener::StartReport>();
  try {
    std::thread([self = shared_from_this(), report] { self->listen(*report); }).detach();
  } catch (const std::system_error&) {
    return "failed to start listener thread";
  }
  return report->await();
}

void WindowsKeyboardManager::listen(listener::StartReport& report) {
  listener::printKeyListenerStarting(kLinePrefix);
  keyHookID.store(setKeyHook());
  if (keyHookID.load() == nullptr) {
    report.report("failed to set keyboard hook");
    return;
  }
  if (mouseCallback) {
    listener::printMouseListenerStarting(kLinePrefix);
    mouseHookID.store(setMouseHook());
    if (mouseHookID.load() == nullptr) {
      (void)UnhookWindowsHookEx(keyHookID.exchange(nullptr));
      report.report("failed to set mouse hook");
      return;
    }
  }
  report.report(std::nullopt);
  messageLoop();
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
  MSG message{};
  while (running.load()) {
    if (GetMessageW(&message, nullptr, 0, 0) == 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

Error WindowsKeyboardManager::Stop() {
  running.store(false);
  if (HHOOK mouse = mouseHookID.exchange(nullptr)) (void)UnhookWindowsHookEx(mouse);
  if (HHOOK keyboard = keyHookID.load()) {
    if (!UnhookWindowsHookEx(keyboard)) return "failed to unhook keyboard: " + systemErrorText(GetLastError());
    keyHookID.store(nullptr);
  }
  listener::printStopped(kLinePrefix);
  return std::nullopt;
}

// ---- hook procedures ----
// Callbacks run here on the listener thread; nothing may escape into the system.

namespace {

bool heard(const WindowsKeyboardManager& manager) { return !manager.inputAllowed || manager.inputAllowed(); }

}  // namespace

LRESULT CALLBACK keyboardCallback(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode >= 0 && wParam == WM_KEYDOWN) {
    if (auto manager = activeManager.load(); manager && heard(*manager)) {
      const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
      if (const std::string* name = keyName(event->vkCode); name && manager->keyCallback) {
        try {
          manager->keyCallback(*name);
        } catch (...) {  // the key still goes on to its window
          diag::failed(std::string(kLinePrefix) + "the key callback");
        }
      }
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT CALLBACK mouseLLCallback(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode >= 0 && wParam == WM_LBUTTONDOWN) {
    if (auto manager = activeManager.load(); manager && manager->mouseCallback && heard(*manager)) {
      const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      if (globalClickIsOutsideApp(event->pt.x, event->pt.y)) {
        try {
          manager->mouseCallback();
        } catch (...) {  // the click still goes on to its window
          diag::failed(std::string(kLinePrefix) + "the click callback");
        }
      }
    }
  }
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool globalClickIsOutsideApp(std::int32_t x, std::int32_t y) {
  HWND app = FindWindowW(nullptr, kAppWindowTitle);  // afresh: the window may come and go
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

void hideWindowFromTaskbar(std::string_view title) {
  HWND window = findAppWindow(title);
  if (window == nullptr) {
    printLine("Window not found, retrying...");
    return;
  }
  LONG style = GetWindowLongW(window, GWL_EXSTYLE);
  LONG hidden = (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
  (void)SetWindowLongW(window, GWL_EXSTYLE, hidden);
  (void)SetWindowPos(window, nullptr, 0, 0, 0, 0, kFrameChangeFlags);
  printLine("Window hidden from taskbar");
}

bool isWindowHiddenFromTaskbar(std::string_view title) {
  HWND window = findAppWindow(title);
  if (window == nullptr) return false;
  return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

namespace {

bool attemptTaskbarHiding(std::string_view title) {
  hideWindowFromTaskbar(title);
  return isWindowHiddenFromTaskbar(title);
}

}  // namespace

void runTaskbarHiding(std::string_view title, const std::function<void()>& pause) {
  retryTaskbarHiding(kLinePrefix, [title] { return attemptTaskbarHiding(title); }, pause, kTaskbarAttempts);
}

void startTaskbarHiding(std::string title) {
  startTaskbarTask(std::string(kLinePrefix), [title = std::move(title)] { return attemptTaskbarHiding(title); },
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
