#include "session_lock_win32.hpp"

#include <windows.h>
#include <wtsapi32.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

SessionLock* watching = nullptr;  // the window procedure's: set before its thread starts

LRESULT CALLBACK watchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WTSSESSION_CHANGE && watching) {
    watching->change(static_cast<unsigned>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void SessionLock::change(unsigned code) {
  switch (code) {
    case WTS_SESSION_LOCK: locked_ = true; break;
    case WTS_SESSION_UNLOCK: locked_ = false; break;
    case WTS_CONSOLE_DISCONNECT:
    case WTS_REMOTE_DISCONNECT: away_ = true; break;
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT: away_ = false; break;
    default: break;
  }
}

SessionLock& SessionLock::forProcess() {
  static SessionLock& watch = [] () -> SessionLock& {
    auto* made = new SessionLock();
    made->run();
    return *made;
  }();
  return watch;
}

void SessionLock::run() {
  struct Start {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
  };
  auto start = std::make_shared<Start>();
  watching = this;
  try {
    std::thread([this, start] {
      HINSTANCE instance = GetModuleHandleW(nullptr);
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = watchProc;
      windowClass.hInstance = instance;
      windowClass.lpszClassName = kSessionWatchClass;
      RegisterClassW(&windowClass);
      HWND window = CreateWindowExW(0, kSessionWatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                    nullptr);
      const bool registered = window && WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
      {
        std::lock_guard guard(start->lock);
        if (!registered) problem_ = "no session notifications";
        start->done = true;
      }
      start->ready.notify_all();
      if (!window) return;
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }).detach();
  } catch (const std::system_error&) {
    problem_ = "no session notifications";
    return;
  }
  std::unique_lock guard(start->lock);
  start->ready.wait(guard, [&] { return start->done; });
}
