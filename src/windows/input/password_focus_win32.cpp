#include "password_focus_win32.hpp"

#include <windows.h>
#include <oleacc.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The hook procedure has no argument of ours: one follower per process.
std::shared_ptr<WindowsPasswordFocus::State> followed;

bool focusedIsPassword(HWND window, LONG object, LONG child) {
  IAccessible* accessible = nullptr;
  VARIANT item;
  VariantInit(&item);
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible,
                                       &item)) ||
      !accessible) {
    return false;
  }
  VARIANT state;
  VariantInit(&state);
  const bool password = SUCCEEDED(accessible->get_accState(item, &state)) && state.vt == VT_I4 &&
                        isPasswordState(state.lVal);
  VariantClear(&state);
  VariantClear(&item);
  accessible->Release();
  return password;
}

void CALLBACK onFocus(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (event != EVENT_OBJECT_FOCUS || !followed) return;
  followed->password = window && focusedIsPassword(window, object, child);
}

}  // namespace

bool isPasswordState(long state) { return (state & STATE_SYSTEM_PROTECTED) != 0; }

WindowsPasswordFocus::WindowsPasswordFocus() {
  struct Start {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
  };
  auto start = std::make_shared<Start>();
  followed = state();
  try {
    std::thread([state = state(), start] {
      (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, onFocus, 0, 0,
                                           WINEVENT_OUTOFCONTEXT);
      {
        std::lock_guard guard(start->lock);
        if (!hook) state->problem = "no focus events";
        start->done = true;
      }
      start->ready.notify_all();
      if (!hook) return;
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }).detach();
  } catch (const std::system_error&) {
    state()->problem = "no focus events";
    return;
  }
  std::unique_lock guard(start->lock);
  start->ready.wait(guard, [&] { return start->done; });
}
