// A simulated desktop behind the user32 seam (win32.hpp), for hosts that are
// not Windows. Tests arrange windows, deliver synthetic input to the installed
// low-level hooks, inject failures and read back the calls the code made.
//
// What it models:
// - Windows: a title, a parent (or owner), an extended style and a screen
//   rectangle. FindWindowW finds the first top-level window with exactly the
//   title; WindowFromPoint the most recently created window whose rectangle
//   holds the point (create children after their parents).
// - Hooks: SetWindowsHookExW records the hook with the installing thread.
//   deliverKeyboard/deliverMouse hand an event to the newest hook of its
//   type the way the system does: the call is queued for the installing
//   thread, which runs the hook procedure from inside GetMessageW, and the
//   sender waits for its result. CallNextHookEx stands for the rest of the
//   chain and answers nextHookResult().
// - Message queues: one per thread. GetMessageW blocks on the caller's queue,
//   runs queued hook calls, and returns posted messages (0 for WM_QUIT).
// - Errors: failures set the thread's last error; FormatMessageW knows the
//   texts registered with setErrorText (a few common ones by default).
// - Processes: every window belongs to this process unless a test gives it
//   to another; FindWindowExW walks the top-level windows oldest first.
// - The taskbar, as Explorer keeps it: a window gets a button when it is
//   shown unowned and without WS_EX_TOOLWINDOW, and loses it only when it is
//   hidden, destroyed or its tab deleted through ITaskbarList; a change of
//   style alone (SWP_FRAMECHANGED included) leaves the button as it is.
// - COM: CoCreateInstance knows CLSID_TaskbarList only, and only on a thread
//   that has called CoInitializeEx.
// - Time and input: a tick count that tests move on, the session's last
//   input (every delivered event, heard by a hook or not, sets it), thread
//   timers that tests fire, and hooks that tests drop without a word, as
//   Windows drops a hook whose procedure answered too late.
#pragma once

#ifdef _WIN32
#error "user32_sim is the stand-in for hosts without user32"
#endif

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows/win32/win32.hpp"

namespace user32sim {

struct Rect {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// One call into the seam, as the code under test made it. Handles and
// function addresses appear in `args` as integers.
struct Call {
  std::string function;
  std::vector<std::int64_t> args;
  std::wstring text;  // FindWindowW: the title asked for
  DWORD thread = 0;   // GetCurrentThreadId() of the caller
};

// Forgets everything: first ends every thread waiting in GetMessageW (it is
// sent WM_QUIT) and waits up to `grace` for them to leave, then drops windows,
// hooks, queues, injected failures and the call record. Returns false when
// some thread did not leave in time.
bool reset(std::chrono::milliseconds grace = std::chrono::seconds(5));

// Windows.
HWND createWindow(std::wstring title, HWND parent = nullptr, LONG exStyle = 0, Rect area = {});
void destroyWindow(HWND window);
LONG exStyleOf(HWND window);
// false: SetWindowLongW reports success but the style keeps its old value.
void setStyleChangesHold(bool hold);

// Hooks.
// Makes SetWindowsHookExW for `idHook` fail with `error` (0 clears it).
void failHookInstall(int idHook, DWORD error);
// Makes UnhookWindowsHookEx of a hook of type `idHook` fail with `error`
// (0 clears it); the hook stays installed.
void failUnhook(int idHook, DWORD error);
std::size_t hooksInstalled(int idHook);
// The value CallNextHookEx returns (default 0x5EED).
void setNextHookResult(LRESULT result);
LRESULT nextHookResult();

// Delivers one low-level event to the newest hook of its type and returns
// the hook procedure's result; nothing when no such hook is installed or its
// thread did not serve the call within `timeout`. `lParam` (when given)
// receives the address that the hook procedure was handed.
std::optional<LRESULT> deliverKeyboard(int nCode, WPARAM message, DWORD vkCode, LPARAM* lParam = nullptr,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5));
std::optional<LRESULT> deliverMouse(int nCode, WPARAM message, POINT point, LPARAM* lParam = nullptr,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Threads.
// The ids of the threads now blocked in GetMessageW.
std::vector<DWORD> waitingThreads();
// Waits until `thread` is (true) or is not (false) blocked in GetMessageW.
bool waitUntilWaiting(DWORD thread, bool waiting, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Errors: the text FormatMessageW gives for `code`, as the system words it
// (with its trailing line break). An empty text makes the code unknown.
void setErrorText(DWORD code, std::wstring text);

// ---- processes, the taskbar and COM ----

// The process id GetCurrentProcessId answers, and one of another program.
inline constexpr DWORD kThisProcess = 0x1D00;
inline constexpr DWORD kOtherProcess = 0x2E00;
void setWindowProcess(HWND window, DWORD process);
// Windows are created shown. Showing or hiding one updates its button as
// Explorer does.
void showWindow(HWND window, bool shown);
bool hasTaskbarButton(HWND window);
// Makes CoCreateInstance of the taskbar list fail with `result` (S_OK clears it).
void failTaskbarList(HRESULT result);
// COM initialisations (CoInitializeEx calls that succeeded) not yet balanced
// by CoUninitialize, over all threads.
int comInitialisationsOpen();

// ---- time, input and hooks Windows removed ----

// GetTickCount's answer; moves only when told.
void advanceClock(std::chrono::milliseconds by);
DWORD tickCount();
// Removes every installed hook without telling its owner: the hooks are no
// longer called, and UnhookWindowsHookEx of them fails (invalid handle).
void dropHooks();
// Queues WM_TIMER for every timer set with SetTimer and not yet killed.
// Returns how many it queued.
std::size_t fireTimers();
std::size_t timersSet();

// The record of calls, oldest first; optionally only those of one function.
std::vector<Call> calls();
std::vector<Call> calls(std::string_view function);
void clearCalls();

// Handles and function addresses as they appear in Call::args.
inline std::int64_t asArg(const void* handle) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle)); }
inline std::int64_t asArg(HOOKPROC proc) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(proc)); }

}  // namespace user32sim
