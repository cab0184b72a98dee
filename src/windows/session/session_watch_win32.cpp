// The session watch's thread and message-only window, and its resume
// notification; see session_lock_win32.hpp.
#include "session_lock_win32.hpp"

#include <windows.h>
#include <wtsapi32.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

SessionLock* watching = nullptr;  // the window procedure's: set before its thread starts

LRESULT CALLBACK watchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WTSSESSION_CHANGE && watching) {
    watching->change(static_cast<unsigned>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// RegisterSuspendResumeNotification with DEVICE_NOTIFY_CALLBACK (2): the
// system calls `Callback` on a thread of its own with the PBT_ event as
// `Type` (Windows documentation, "RegisterSuspendResumeNotification" and
// "DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS"). A message-only window would hear no
// WM_POWERBROADCAST: that message is broadcast to top-level windows only.
constexpr DWORD kDeviceNotifyCallback = 2;
using DeviceNotifyCallback = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);
struct DeviceNotifySubscribeParameters {
  DeviceNotifyCallback Callback;
  PVOID Context;
};

ULONG CALLBACK powerCallback(PVOID context, ULONG type, PVOID) {
  static_cast<SessionLock*>(context)->powerChange(type);
  return 0;  // ERROR_SUCCESS
}

}  // namespace

SessionLock& SessionLock::forProcess(std::function<void(bool afterResume)> onHooksLost) {
  static SessionLock& watch = [&onHooksLost]() -> SessionLock& {
    auto* made = new SessionLock();
    made->onHooksMayBeLost = std::move(onHooksLost);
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
      // Kept for the process's life, as the watch is; the system copies
      // nothing, so the parameters must stay too.
      static DeviceNotifySubscribeParameters resume{powerCallback, this};
      (void)RegisterSuspendResumeNotification(&resume, kDeviceNotifyCallback);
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
