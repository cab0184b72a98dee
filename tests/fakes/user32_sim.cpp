// The simulated desktop behind win32.hpp on hosts without user32; see
// user32_sim.hpp for what it models. One lock guards all of it; hook
// procedures run without it, so they may call back into the seam.
// On Windows the real user32 serves the seam and this file compiles to nothing.
#ifndef _WIN32

#include "user32_sim.hpp"

#include "windows/win32/taskbar_list.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <variant>

namespace {

using user32sim::Call;
using user32sim::Rect;

constexpr LRESULT kDefaultNextHookResult = 0x5EED;
constexpr DWORD kErrorInsufficientBuffer = 122;

struct Window {
  std::uintptr_t id = 0;
  std::wstring title;
  HWND parent = nullptr;
  LONG exStyle = 0;
  Rect area;
};

struct Hook {
  std::uintptr_t id = 0;
  int type = 0;
  HOOKPROC proc = nullptr;
  DWORD thread = 0;
};

// One call of a hook procedure, queued for the thread that installed it.
struct HookCall {
  HOOKPROC proc = nullptr;
  int nCode = 0;
  WPARAM wParam = 0;
  KBDLLHOOKSTRUCT keyboard{};
  MSLLHOOKSTRUCT mouse{};
  bool isKeyboard = true;
  LRESULT result = 0;
  bool done = false;

  LPARAM lParam() {
    return isKeyboard ? reinterpret_cast<LPARAM>(&keyboard) : reinterpret_cast<LPARAM>(&mouse);
  }
};

struct Posted {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct Queue {
  std::deque<std::variant<Posted, std::shared_ptr<HookCall>>> items;
  bool waiting = false;  // the thread is inside GetMessageW
};

std::map<DWORD, std::wstring> defaultErrorTexts() {
  return {
      {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
      {ERROR_INVALID_PARAMETER, L"The parameter is incorrect.\r\n"},
      {ERROR_INVALID_WINDOW_HANDLE, L"Invalid window handle.\r\n"},
      {ERROR_INVALID_HOOK_HANDLE, L"Invalid hook handle.\r\n"},
      {ERROR_INVALID_THREAD_ID, L"Invalid thread identifier.\r\n"},
  };
}

struct Desktop {
  std::mutex lock;
  std::condition_variable changed;

  std::vector<Window> windows;
  std::uintptr_t nextWindow = 0x10010;
  bool stylesHold = true;

  std::vector<Hook> hooks;
  std::uintptr_t nextHook = 0x70070;
  std::map<int, DWORD> installFailures;
  std::map<int, DWORD> unhookFailures;
  LRESULT nextHookResult = kDefaultNextHookResult;

  std::map<std::thread::id, DWORD> threadIds;
  DWORD nextThread = 1000;
  std::map<DWORD, Queue> queues;

  std::map<DWORD, std::wstring> errorTexts = defaultErrorTexts();
  std::vector<Call> calls;
  std::set<DWORD> gone;  // threads that have ended
};

// Never destroyed: listener threads may still end (and tell the desktop)
// while the test program exits.
Desktop& desktop() {
  static Desktop& instance = *new Desktop;
  return instance;
}

void threadEnded(DWORD thread) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.gone.insert(thread);
  // A new thread may get the ended one's std::thread::id: it is a new thread here too.
  std::erase_if(d.threadIds, [thread](const auto& entry) { return entry.second == thread; });
  d.changed.notify_all();
}

// ---- processes, the taskbar, COM and time: the state (see user32_sim.hpp) ----
// Kept apart from Desktop and guarded by its lock.

struct ShellWindow {
  DWORD process = user32sim::kThisProcess;
  bool visible = true;
  bool button = false;
};

struct Timer {
  DWORD thread = 0;
  UINT_PTR id = 0;
};

struct ShellSide {
  std::map<std::uintptr_t, ShellWindow> windows;
  HRESULT taskbarListFailure = S_OK;
  std::map<DWORD, int> comInitialised;  // per thread: CoInitializeEx calls not yet balanced
  DWORD tick = 0x00100000;
  DWORD lastInput = 0x00100000;
  std::vector<Timer> timers;
  UINT_PTR nextTimer = 0x7100;
};

ShellSide& side() {
  static ShellSide& instance = *new ShellSide;  // never destroyed, as the desktop
  return instance;
}

// Explorer's rule ("Managing Taskbar Buttons", Windows documentation): "The
// Shell creates a button on the taskbar whenever an application creates a
// window that isn't owned", none for an unowned window with WS_EX_TOOLWINDOW,
// and "If you want to dynamically change a window's style to one that doesn't
// support visible taskbar buttons, you must hide the window first (by calling
// ShowWindow with SW_HIDE), change the window style, and then show the
// window." So the style is read when the window is shown, and a shown
// window's button goes only when it is hidden, destroyed or its tab deleted.
void setShown(const Window& w, bool shown) {
  ShellWindow& state = side().windows[w.id];
  if (shown && !state.visible) state.button = w.parent == nullptr && !(w.exStyle & WS_EX_TOOLWINDOW);
  if (!shown) state.button = false;
  state.visible = shown;
}

void windowCreated(const Window& w) {
  ShellWindow& state = side().windows[w.id];
  state.visible = false;
  setShown(w, true);
}

thread_local DWORD lastError = ERROR_SUCCESS;

// The helpers below expect the desktop's lock to be held.

void threadEnded(DWORD thread);

// Tells the desktop when a thread that called into it ends.
struct ThreadEnd {
  DWORD thread = 0;
  ~ThreadEnd() {
    if (thread != 0) threadEnded(thread);
  }
};

DWORD currentThread(Desktop& d) {
  auto [entry, added] = d.threadIds.try_emplace(std::this_thread::get_id(), d.nextThread);
  if (added) {
    d.nextThread += 4;
    thread_local ThreadEnd end;
    end.thread = entry->second;
  }
  return entry->second;
}

void record(Desktop& d, std::string function, std::vector<std::int64_t> args, std::wstring text = {}) {
  d.calls.push_back({std::move(function), std::move(args), std::move(text), currentThread(d)});
}

std::int64_t arg(const void* handle) { return user32sim::asArg(handle); }

HWND handleOf(std::uintptr_t id) { return reinterpret_cast<HWND>(id); }

Window* findWindow(Desktop& d, HWND handle) {
  auto id = reinterpret_cast<std::uintptr_t>(handle);
  auto found = std::find_if(d.windows.begin(), d.windows.end(), [id](const Window& w) { return w.id == id; });
  return found == d.windows.end() ? nullptr : &*found;
}

bool ownsHook(const Desktop& d, DWORD thread) {
  return std::any_of(d.hooks.begin(), d.hooks.end(), [thread](const Hook& h) { return h.thread == thread; });
}

bool settled(const Desktop& d) {
  return std::none_of(d.queues.begin(), d.queues.end(), [&d](const auto& entry) {
    if (d.gone.count(entry.first)) return false;  // nothing more to wait for
    const Queue& q = entry.second;
    bool quitPending = std::any_of(q.items.begin(), q.items.end(),
                                   [](const auto& item) { return std::holds_alternative<Posted>(item); });
    return q.waiting || quitPending;
  });
}

std::optional<LRESULT> deliver(const std::shared_ptr<HookCall>& call, int type, LPARAM* lParam,
                               std::chrono::milliseconds timeout) {
  Desktop& d = desktop();
  std::unique_lock guard(d.lock);
  side().lastInput = side().tick;  // the session saw the input, whoever hears it
  auto newest = std::find_if(d.hooks.rbegin(), d.hooks.rend(), [type](const Hook& h) { return h.type == type; });
  if (newest == d.hooks.rend()) return std::nullopt;
  call->proc = newest->proc;
  if (lParam) *lParam = call->lParam();
  d.queues[newest->thread].items.emplace_back(call);
  d.changed.notify_all();
  if (!d.changed.wait_for(guard, timeout, [&] { return call->done; })) return std::nullopt;
  return call->result;
}

}  // namespace

// ---- user32 and kernel32 as the code under test sees them ----

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "SetWindowsHookExW",
         {idHook, user32sim::asArg(lpfn), arg(hmod), static_cast<std::int64_t>(dwThreadId)});
  if (auto failure = d.installFailures.find(idHook); failure != d.installFailures.end()) {
    lastError = failure->second;
    return nullptr;
  }
  if ((idHook != WH_KEYBOARD_LL && idHook != WH_MOUSE_LL) || lpfn == nullptr) {
    lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  Hook hook{d.nextHook, idHook, lpfn, currentThread(d)};
  d.nextHook += 0x10;
  d.hooks.push_back(hook);
  return reinterpret_cast<HHOOK>(hook.id);
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "CallNextHookEx",
         {arg(hhk), nCode, static_cast<std::int64_t>(wParam), static_cast<std::int64_t>(lParam)});
  return d.nextHookResult;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "UnhookWindowsHookEx", {arg(hhk)});
  auto id = reinterpret_cast<std::uintptr_t>(hhk);
  auto hook = std::find_if(d.hooks.begin(), d.hooks.end(), [id](const Hook& h) { return h.id == id; });
  if (hook == d.hooks.end()) {
    lastError = ERROR_INVALID_HOOK_HANDLE;
    return FALSE;
  }
  if (auto failure = d.unhookFailures.find(hook->type); failure != d.unhookFailures.end()) {
    lastError = failure->second;
    return FALSE;
  }
  d.hooks.erase(hook);
  return TRUE;
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  Desktop& d = desktop();
  std::unique_lock guard(d.lock);
  record(d, "GetMessageW", {arg(hWnd), wMsgFilterMin, wMsgFilterMax});
  Queue& queue = d.queues[currentThread(d)];  // map nodes stay put
  queue.waiting = true;
  d.changed.notify_all();
  for (;;) {
    d.changed.wait(guard, [&] { return !queue.items.empty(); });
    auto item = std::move(queue.items.front());
    queue.items.pop_front();
    if (auto* pending = std::get_if<std::shared_ptr<HookCall>>(&item)) {
      std::shared_ptr<HookCall> call = *pending;
      guard.unlock();
      LRESULT result = call->proc(call->nCode, call->wParam, call->lParam());
      guard.lock();
      call->result = result;
      call->done = true;
      d.changed.notify_all();
      continue;
    }
    const Posted& posted = std::get<Posted>(item);
    *lpMsg = MSG{nullptr, posted.message, posted.wParam, posted.lParam, 0, POINT{0, 0}};
    queue.waiting = false;
    d.changed.notify_all();
    return posted.message == WM_QUIT ? FALSE : TRUE;
  }
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "TranslateMessage",
         {lpMsg->message, static_cast<std::int64_t>(lpMsg->wParam), static_cast<std::int64_t>(lpMsg->lParam)});
  return FALSE;  // no character messages on this desktop
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "DispatchMessageW",
         {lpMsg->message, static_cast<std::int64_t>(lpMsg->wParam), static_cast<std::int64_t>(lpMsg->lParam)});
  return 0;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "PostThreadMessageW",
         {idThread, Msg, static_cast<std::int64_t>(wParam), static_cast<std::int64_t>(lParam)});
  auto queue = d.queues.find(idThread);
  if (queue == d.queues.end() || d.gone.count(idThread)) {  // no queue, or its thread has ended
    lastError = ERROR_INVALID_THREAD_ID;
    return FALSE;
  }
  queue->second.items.emplace_back(Posted{Msg, wParam, lParam});
  d.changed.notify_all();
  return TRUE;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  std::wstring title = lpWindowName ? lpWindowName : L"";
  record(d, "FindWindowW", {arg(lpClassName), arg(lpWindowName)}, title);
  if (lpClassName != nullptr || lpWindowName == nullptr) return nullptr;  // classes are not modelled
  for (const Window& w : d.windows) {
    if (w.parent == nullptr && w.title == title) return handleOf(w.id);
  }
  return nullptr;
}

HWND WINAPI WindowFromPoint(POINT Point) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "WindowFromPoint", {Point.x, Point.y});
  for (auto w = d.windows.rbegin(); w != d.windows.rend(); ++w) {
    const Rect& a = w->area;
    if (Point.x >= a.left && Point.x < a.right && Point.y >= a.top && Point.y < a.bottom) return handleOf(w->id);
  }
  return nullptr;
}

HWND WINAPI GetParent(HWND hWnd) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "GetParent", {arg(hWnd)});
  if (const Window* w = findWindow(d, hWnd)) return w->parent;
  lastError = ERROR_INVALID_WINDOW_HANDLE;
  return nullptr;
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "GetWindowLongW", {arg(hWnd), nIndex});
  const Window* w = findWindow(d, hWnd);
  if (!w) {
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  if (nIndex != GWL_EXSTYLE) {
    lastError = ERROR_INVALID_PARAMETER;  // only the extended style is modelled
    return 0;
  }
  return w->exStyle;
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "SetWindowLongW", {arg(hWnd), nIndex, dwNewLong});
  Window* w = findWindow(d, hWnd);
  if (!w) {
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  if (nIndex != GWL_EXSTYLE) {
    lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  LONG previous = w->exStyle;
  if (d.stylesHold) w->exStyle = dwNewLong;
  return previous;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "SetWindowPos", {arg(hWnd), arg(hWndInsertAfter), X, Y, cx, cy, uFlags});
  Window* w = findWindow(d, hWnd);
  if (!w) {
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return FALSE;
  }
  if (uFlags & SWP_SHOWWINDOW) setShown(*w, true);
  if (uFlags & SWP_HIDEWINDOW) setShown(*w, false);
  return TRUE;
}

DWORD WINAPI GetLastError() { return lastError; }

DWORD WINAPI GetCurrentThreadId() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return currentThread(d);
}

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "FormatMessageW", {dwFlags, arg(lpSource), dwMessageId, dwLanguageId, nSize, arg(Arguments)});
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || lpBuffer == nullptr) {
    lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  auto text = d.errorTexts.find(dwMessageId);
  if (text == d.errorTexts.end() || text->second.empty()) {
    lastError = ERROR_MR_MID_NOT_FOUND;
    return 0;
  }
  if (text->second.size() + 1 > nSize) {
    lastError = kErrorInsufficientBuffer;
    return 0;
  }
  std::copy(text->second.begin(), text->second.end(), lpBuffer);
  lpBuffer[text->second.size()] = L'\0';
  return static_cast<DWORD>(text->second.size());
}

// ---- processes, the taskbar, COM and time, as the code under test sees them ----

namespace {

constexpr DWORD kWindowThread = 0x4D0;  // the thread that "created" every window
const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

// The shell's taskbar list. "HrInit ... must be called before any other
// ITaskbarList methods can be called" (Windows documentation, ITaskbarList::
// HrInit): before it, DeleteTab fails and the button stays.
class SimTaskbarList final : public win32::TaskbarList {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_FAIL;
    if (iid == IID_IUnknown || iid == win32::kIidTaskbarList) {
      AddRef();
      *out = static_cast<win32::TaskbarList*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    {
      Desktop& d = desktop();
      std::lock_guard guard(d.lock);
      record(d, "ITaskbarList::Release", {static_cast<std::int64_t>(left)});
    }
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE HrInit() override {
    Desktop& d = desktop();
    std::lock_guard guard(d.lock);
    record(d, "ITaskbarList::HrInit", {});
    initialised_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddTab(HWND hwnd) override { return tab("ITaskbarList::AddTab", hwnd, true); }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND hwnd) override { return tab("ITaskbarList::DeleteTab", hwnd, false); }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND hwnd) override { return other("ITaskbarList::ActivateTab", hwnd); }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND hwnd) override { return other("ITaskbarList::SetActiveAlt", hwnd); }

 private:
  ~SimTaskbarList() = default;
  HRESULT tab(const char* name, HWND hwnd, bool add) {
    Desktop& d = desktop();
    std::lock_guard guard(d.lock);
    record(d, name, {arg(hwnd)});
    if (!initialised_) return E_FAIL;
    if (Window* w = findWindow(d, hwnd)) side().windows[w->id].button = add;
    return S_OK;
  }
  HRESULT other(const char* name, HWND hwnd) {
    Desktop& d = desktop();
    std::lock_guard guard(d.lock);
    record(d, name, {arg(hwnd)});
    return initialised_ ? S_OK : E_FAIL;
  }
  std::atomic<ULONG> references_{1};
  bool initialised_ = false;
};

}  // namespace

HRESULT WINAPI CoInitializeEx(void* pvReserved, DWORD dwCoInit) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "CoInitializeEx", {arg(pvReserved), dwCoInit});
  int& open = side().comInitialised[currentThread(d)];
  ++open;
  return open == 1 ? S_OK : S_FALSE;  // S_FALSE: already initialised on this thread, still to be balanced
}

void WINAPI CoUninitialize() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "CoUninitialize", {});
  int& open = side().comInitialised[currentThread(d)];
  if (open > 0) --open;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "CoCreateInstance", {arg(pUnkOuter), dwClsContext});
  if (ppv == nullptr) return E_FAIL;
  *ppv = nullptr;
  // "CO_E_NOTINITIALIZED: CoInitialize has not been called" (CoCreateInstance's documented results).
  if (side().comInitialised[currentThread(d)] == 0) return CO_E_NOTINITIALIZED;
  if (!(rclsid == win32::kClsidTaskbarList) || !(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (FAILED(side().taskbarListFailure)) return side().taskbarListFailure;
  if (!(riid == win32::kIidTaskbarList) && !(riid == IID_IUnknown)) return E_NOINTERFACE;
  *ppv = static_cast<win32::TaskbarList*>(new SimTaskbarList());
  return S_OK;
}

HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  std::wstring title = lpszWindow ? lpszWindow : L"";
  record(d, "FindWindowExW", {arg(hWndParent), arg(hWndChildAfter), arg(lpszClass), arg(lpszWindow)}, title);
  if (hWndParent != nullptr || lpszClass != nullptr) return nullptr;  // only the desktop's children, no classes
  auto from = d.windows.begin();
  if (hWndChildAfter != nullptr) {
    auto id = reinterpret_cast<std::uintptr_t>(hWndChildAfter);
    from = std::find_if(d.windows.begin(), d.windows.end(), [id](const Window& w) { return w.id == id; });
    if (from == d.windows.end()) {
      lastError = ERROR_INVALID_WINDOW_HANDLE;
      return nullptr;
    }
    ++from;
  }
  for (auto w = from; w != d.windows.end(); ++w) {
    if (w->parent == nullptr && (lpszWindow == nullptr || w->title == title)) return handleOf(w->id);
  }
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "GetWindowThreadProcessId", {arg(hWnd)});
  const Window* w = findWindow(d, hWnd);
  if (!w) {
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  if (lpdwProcessId) *lpdwProcessId = side().windows[w->id].process;
  return kWindowThread;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "IsWindowVisible", {arg(hWnd)});
  const Window* w = findWindow(d, hWnd);
  return w && side().windows[w->id].visible ? TRUE : FALSE;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "SetTimer", {arg(hWnd), static_cast<std::int64_t>(nIDEvent), uElapse,
                         static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(lpTimerFunc))});
  if (hWnd != nullptr) {  // window timers are not modelled
    lastError = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  // With no window, nIDEvent is ignored and a new id made (SetTimer's documentation).
  Timer timer{currentThread(d), side().nextTimer++};
  side().timers.push_back(timer);
  return timer.id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "KillTimer", {arg(hWnd), static_cast<std::int64_t>(uIDEvent)});
  auto& timers = side().timers;
  auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.id == uIDEvent; });
  if (hWnd != nullptr || found == timers.end()) {
    lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  timers.erase(found);
  return TRUE;
}

BOOL WINAPI GetLastInputInfo(LASTINPUTINFO* plii) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "GetLastInputInfo", {plii ? static_cast<std::int64_t>(plii->cbSize) : -1});
  // "cbSize ... must be set to sizeof(LASTINPUTINFO)" (LASTINPUTINFO's documentation).
  if (plii == nullptr || plii->cbSize != sizeof(LASTINPUTINFO)) {
    lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  plii->dwTime = side().lastInput;
  return TRUE;
}

DWORD WINAPI GetCurrentProcessId() { return user32sim::kThisProcess; }

HANDLE WINAPI GetCurrentThread() { return kCurrentThreadPseudoHandle; }

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  record(d, "SetThreadPriority", {arg(hThread), nPriority});
  if (hThread != kCurrentThreadPseudoHandle) {  // other threads' handles are not modelled
    lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetTickCount() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return side().tick;
}

// ---- what tests drive ----

namespace user32sim {

bool reset(std::chrono::milliseconds grace) {
  Desktop& d = desktop();
  std::unique_lock guard(d.lock);
  for (auto& [thread, queue] : d.queues) {
    // A thread that has a quit message coming (a listener's Stop posts one)
    // gets no second: it would stay queued once the thread has gone.
    const bool quitComing = std::any_of(queue.items.begin(), queue.items.end(), [](const auto& item) {
      const auto* posted = std::get_if<Posted>(&item);
      return posted && posted->message == WM_QUIT;
    });
    if ((queue.waiting || ownsHook(d, thread)) && !quitComing && !d.gone.count(thread)) queue.items.emplace_back(Posted{WM_QUIT, 0, 0});
  }
  d.changed.notify_all();
  bool left = d.changed.wait_for(guard, grace, [&] { return settled(d); });
  d.windows.clear();
  d.stylesHold = true;
  d.hooks.clear();
  d.installFailures.clear();
  d.unhookFailures.clear();
  d.nextHookResult = kDefaultNextHookResult;
  std::erase_if(d.queues, [&d](const auto& entry) {
    return d.gone.count(entry.first) || (!entry.second.waiting && entry.second.items.empty());
  });
  d.errorTexts = defaultErrorTexts();
  d.calls.clear();
  side() = ShellSide{};
  return left;
}

HWND createWindow(std::wstring title, HWND parent, LONG exStyle, Rect area) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window w{d.nextWindow, std::move(title), parent, exStyle, area};
  d.nextWindow += 0x10;
  d.windows.push_back(std::move(w));
  windowCreated(d.windows.back());
  return handleOf(d.windows.back().id);
}

void destroyWindow(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  auto id = reinterpret_cast<std::uintptr_t>(window);
  std::erase_if(d.windows, [id](const Window& w) { return w.id == id; });
  side().windows.erase(id);
}

LONG exStyleOf(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  const Window* w = findWindow(d, window);
  return w ? w->exStyle : 0;
}

void setStyleChangesHold(bool hold) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.stylesHold = hold;
}

namespace {

// ERROR_SUCCESS clears the failure of that hook type.
void setFailure(std::map<int, DWORD> Desktop::*failures, int idHook, DWORD error) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  if (error == ERROR_SUCCESS) {
    (d.*failures).erase(idHook);
  } else {
    (d.*failures)[idHook] = error;
  }
}

}  // namespace

void failHookInstall(int idHook, DWORD error) { setFailure(&Desktop::installFailures, idHook, error); }
void failUnhook(int idHook, DWORD error) { setFailure(&Desktop::unhookFailures, idHook, error); }

std::size_t hooksInstalled(int idHook) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return static_cast<std::size_t>(
      std::count_if(d.hooks.begin(), d.hooks.end(), [idHook](const Hook& h) { return h.type == idHook; }));
}

void setNextHookResult(LRESULT result) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.nextHookResult = result;
}

LRESULT nextHookResult() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.nextHookResult;
}

namespace {

std::shared_ptr<HookCall> newCall(int nCode, WPARAM message, bool isKeyboard) {
  auto call = std::make_shared<HookCall>();
  call->nCode = nCode;
  call->wParam = message;
  call->isKeyboard = isKeyboard;
  return call;
}

}  // namespace

std::optional<LRESULT> deliverKeyboard(int nCode, WPARAM message, DWORD vkCode, LPARAM* lParam,
                                       std::chrono::milliseconds timeout) {
  auto call = newCall(nCode, message, true);
  call->keyboard.vkCode = vkCode;
  call->keyboard.scanCode = 0x1E;
  return deliver(call, WH_KEYBOARD_LL, lParam, timeout);
}

std::optional<LRESULT> deliverMouse(int nCode, WPARAM message, POINT point, LPARAM* lParam,
                                    std::chrono::milliseconds timeout) {
  auto call = newCall(nCode, message, false);
  call->mouse.pt = point;
  return deliver(call, WH_MOUSE_LL, lParam, timeout);
}

std::vector<DWORD> waitingThreads() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  std::vector<DWORD> threads;
  for (const auto& [thread, queue] : d.queues) {
    if (queue.waiting) threads.push_back(thread);
  }
  return threads;
}

bool waitUntilWaiting(DWORD thread, bool waiting, std::chrono::milliseconds timeout) {
  Desktop& d = desktop();
  std::unique_lock guard(d.lock);
  return d.changed.wait_for(guard, timeout, [&] {
    auto queue = d.queues.find(thread);
    return (queue != d.queues.end() && queue->second.waiting) == waiting;
  });
}

void setErrorText(DWORD code, std::wstring text) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.errorTexts[code] = std::move(text);
}

std::vector<Call> calls() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.calls;
}

std::vector<Call> calls(std::string_view function) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  std::vector<Call> matching;
  std::copy_if(d.calls.begin(), d.calls.end(), std::back_inserter(matching),
               [function](const Call& c) { return c.function == function; });
  return matching;
}

void clearCalls() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.calls.clear();
}

// ---- processes, the taskbar, COM and time: what tests drive ----

void setWindowProcess(HWND window, DWORD process) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  if (const Window* w = findWindow(d, window)) side().windows[w->id].process = process;
}

void showWindow(HWND window, bool shown) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  if (const Window* w = findWindow(d, window)) setShown(*w, shown);
}

bool hasTaskbarButton(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  const Window* w = findWindow(d, window);
  return w && side().windows[w->id].button;
}

void failTaskbarList(HRESULT result) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  side().taskbarListFailure = result;
}

int comInitialisationsOpen() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  int open = 0;
  for (const auto& [thread, count] : side().comInitialised) open += count;
  return open;
}

void advanceClock(std::chrono::milliseconds by) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  side().tick += static_cast<DWORD>(by.count());
}

DWORD tickCount() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return side().tick;
}

void dropHooks() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.hooks.clear();
}

std::size_t fireTimers() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  for (const Timer& timer : side().timers) {
    d.queues[timer.thread].items.emplace_back(Posted{WM_TIMER, timer.id, 0});
  }
  d.changed.notify_all();
  return side().timers.size();
}

std::size_t timersSet() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return side().timers.size();
}

}  // namespace user32sim

#endif  // !_WIN32
