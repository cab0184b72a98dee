// A stand-in WebView2 runtime for the Wine tests, never shipped: a DLL named
// like the runtime's (EmbeddedBrowserWebView.dll) that exports its entry
// point and implements the objects the binding uses, with the documented
// behaviour: completion handlers and events come through the calling
// thread's message loop, never inline; ExecuteScript answers JSON;
// TryGetWebMessageAsString fails for a message that is not a string.
//
// It has no browser. It writes every call the binding makes, one line each,
// to the file POCORIN_FAKE_RUNTIME_LOG names, writes the body of every
// response the binding gives to the folder POCORIN_FAKE_RUNTIME_DUMP names,
// and takes commands, one a line, from the file (a FIFO)
// POCORIN_FAKE_RUNTIME_COMMANDS names:
//   request URI            the page asks for URI (its response is logged and dumped)
//   navigate URI           the page navigates its top frame to URI
//   frame-navigate URI     a frame of the page navigates to URI
//   newwindow URI          the page calls window.open(URI)
//   message TEXT           the page's document posts the string TEXT
//   message-json JSON      the page's document posts a value that is not a string
//   frame-message SOURCE TEXT  a document at SOURCE (a frame) posts TEXT
//   complete               a navigation of the page completes (a reload)
//   process KIND           browser | renderer | unresponsive: that process failed
//   accel VK [repeat]      a key-down the browser saw as an accelerator
//   window hide|show|minimize|restore  does that to the controller's top-level
//                          window (ShowWindow), as a tray's toggle or the user would
//   endsession MS          the session ends as the system ends it, from another
//                          thread: WM_QUERYENDSESSION to that window, MS ms later
//                          WM_ENDSESSION (TRUE, ENDSESSION_LOGOFF)
// POCORIN_FAKE_RUNTIME_FAIL=environment or =controller makes that step fail
// (every time); =environment-once fails the first environment only;
// =load leaves the program's own navigation pending for ever; =silent never
// answers the request for an environment.
// A navigation, and a Reload of the top frame's last one, is served through
// the binding's resource handler like a real load: NavigationStarting,
// WebResourceRequested for the document, NavigationCompleted (a success when
// the answer had status 200). With =load a Reload loads nothing either.
//
// It holds the program to two rules of the real runtime that nothing under
// Wine would show otherwise, and logs each breach:
//  - a controller starts visible, as the real one does (IsVisible defaults
//    to TRUE: the controller's documentation). "view shown" is logged when
//    IsVisible changes from FALSE to TRUE while the controller's top-level
//    window is visible, "view painted" the first time. Setting TRUE on a
//    view that is TRUE already changes nothing: a view created and
//    navigated while its window was hidden stays blank and deaf to the
//    mouse once the window shows, with IsVisible TRUE throughout
//    (WebView2Feedback #4763, reproduced with the vendor's own Win32
//    sample), and the reported cures all make a real FALSE to TRUE change
//    after the show (#1077, #898; tauri-apps/tauri PR #9246). So Close logs
//    "view never painted" when no such change came;
//  - a nested message loop inside one of its event or completion handlers
//    is unsupported (the vendor's threading guide, "Reentrancy"; hosts that
//    did it crash, WebView2Feedback #4573): a message retrieved or one sent
//    from another thread, a modal loop entered or another handler called on
//    the UI thread while a handler runs logs "reentrancy: ...", and so does
//    Controller.Close called inside a handler, since Close pumps messages
//    (WebView2Feedback #3140).
// And like the real runtime, its browser process ends when the session
// ends: a WM_QUERYENDSESSION to the controller's top-level window is
// followed by ProcessFailed with BROWSER_PROCESS_EXITED (the browser's own
// windows hear the message and the browser exits: WebView2Feedback #3700,
// #3620, #3574); "browser exited: the session ends" is logged.
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "windows/webview2/webview2_com.hpp"
#include "stubs.hpp"

namespace webview2::fake {
namespace {

using ::win32::narrow;
using ::win32::widen;

constexpr UINT kRunTasks = WM_APP + 7;

std::string environment(const char* name) {
  wchar_t value[1024] = {};
  DWORD length = GetEnvironmentVariableW(widen(name).c_str(), value, 1024);
  return length > 0 && length < 1024 ? narrow(value) : std::string();
}

// The log, the task queue of the UI thread and the command reader.
class Runtime {
 public:
  static Runtime& get() {
    static Runtime& runtime = *new Runtime();  // lives until the process ends
    return runtime;
  }

  void log(const std::string& line) {
    std::lock_guard guard(lock_);
    if (!logFile_) return;
    std::fwrite(line.data(), 1, line.size(), logFile_);
    std::fputc('\n', logFile_);
    std::fflush(logFile_);
  }

  // Runs `task` later on the UI thread, through its message loop.
  void post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    PostMessageW(window_, kRunTasks, 0, 0);
  }

  // On the UI thread, at the first call of the binding.
  void start() {
    if (window_) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PocorinFakeRuntime";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    std::string commands = environment("POCORIN_FAKE_RUNTIME_COMMANDS");
    if (!commands.empty()) std::thread([this, commands] { readCommands(commands); }).detach();
    // Every message the UI thread retrieves, and every modal loop it enters
    // (message boxes, the system's move and size loop, menus).
    SetWindowsHookExW(WH_GETMESSAGE, retrieved, nullptr, GetCurrentThreadId());
    SetWindowsHookExW(WH_MSGFILTER, modal, nullptr, GetCurrentThreadId());
    // Messages sent from other threads, which reach a thread only while it
    // waits for messages (a message the thread sends itself is a plain call).
    SetWindowsHookExW(WH_CALLWNDPROC, sentFromElsewhere, nullptr, GetCurrentThreadId());
    SetWindowsHookExW(WH_CALLWNDPROC, sessionQuery, nullptr, GetCurrentThreadId());
  }

  // Called (through the message loop) when the session is about to end.
  void setSessionHandler(std::function<void(HWND)> handler) { onSessionQuery_ = std::move(handler); }

  void setCommandHandler(std::function<void(const std::string&)> handler) { onCommand_ = std::move(handler); }

  // Calls the program's handler `what` through `invoke`, on the UI thread.
  template <class Invoke>
  void invoking(const std::string& what, Invoke invoke) {
    if (!handler_.empty()) log("reentrancy: the " + what + " handler called inside the " + handler_ + " handler");
    std::string outer = handler_;
    handler_ = what;
    invoke();
    handler_ = outer;
  }
  // The handler running now ("" when none), UI thread only.
  const std::string& handler() const { return handler_; }

  std::string dumpFolder() const { return dump_; }
  std::string failStep() const { return fail_; }

 private:
  Runtime() : dump_(environment("POCORIN_FAKE_RUNTIME_DUMP")), fail_(environment("POCORIN_FAKE_RUNTIME_FAIL")) {
    std::string path = environment("POCORIN_FAKE_RUNTIME_LOG");
    if (!path.empty()) logFile_ = _wfopen(widen(path).c_str(), L"ab");
  }

  static LRESULT CALLBACK retrieved(int code, WPARAM wParam, LPARAM lParam) {
    const std::string& running = get().handler_;
    if (code == HC_ACTION && !running.empty()) {
      const MSG* message = reinterpret_cast<const MSG*>(lParam);
      char text[96];
      std::snprintf(text, sizeof text, "reentrancy: message 0x%04X retrieved inside the ", message->message);
      get().log(text + running + " handler");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK sentFromElsewhere(int code, WPARAM wParam, LPARAM lParam) {
    const std::string& running = get().handler_;
    if (code == HC_ACTION && !running.empty() && (InSendMessageEx(nullptr) & ISMEX_SEND)) {
      char text[96];
      std::snprintf(text, sizeof text, "reentrancy: message 0x%04X from another thread inside the ",
                    reinterpret_cast<const CWPSTRUCT*>(lParam)->message);
      get().log(text + running + " handler");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK sessionQuery(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_QUERYENDSESSION && get().onSessionQuery_) {
      HWND window = sent->hwnd;
      get().post([window] {
        if (get().onSessionQuery_) get().onSessionQuery_(window);
      });
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK modal(int code, WPARAM wParam, LPARAM lParam) {
    const std::string& running = get().handler_;
    if (code >= 0 && !running.empty()) {
      get().log("reentrancy: a modal loop (" + std::to_string(code) + ") inside the " + running + " handler");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRunTasks) return DefWindowProcW(hwnd, message, wParam, lParam);
    Runtime& self = get();
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard guard(self.lock_);
      tasks.swap(self.tasks_);
    }
    for (auto& task : tasks) task();
    return 0;
  }

  void readCommands(const std::string& path) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pending.append(buffer, got);
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        post([this, line] {
          if (onCommand_) onCommand_(line);
        });
      }
    }
    CloseHandle(file);
  }

  std::mutex lock_;
  std::FILE* logFile_ = nullptr;
  std::string dump_;
  std::string fail_;
  HWND window_ = nullptr;
  std::deque<std::function<void()>> tasks_;
  std::function<void(const std::string&)> onCommand_;
  std::function<void(HWND)> onSessionQuery_;
  std::string handler_;
};

void log(const std::string& line) { Runtime::get().log(line); }

// Subscribers of one event, by token.
template <class Handler>
class Event {
 public:
  explicit Event(std::string name) : name_(std::move(name)) {}
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = ++next_;
    handlers_.emplace(token->value, ComPtr<Handler>(handler));
    log("add_" + name_);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    log("remove_" + name_);
    return S_OK;
  }
  template <class Sender, class Args>
  void fire(Sender* sender, Args* args) {
    auto current = handlers_;  // a handler may unsubscribe
    for (auto& [token, handler] : current) {
      Runtime::get().invoking(name_, [&, handler = handler] { handler->Invoke(sender, args); });
    }
  }

 private:
  std::string name_;
  std::int64_t next_ = 0;
  std::map<std::int64_t, ComPtr<Handler>> handlers_;
};

HRESULT giveOut(const std::string& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = giveString(widen(text));
  return S_OK;
}

// --- settings -----------------------------------------------------------------------

class Settings final : public ComObject<StubSettings6, ICoreWebView2Settings, ICoreWebView2Settings2,
                                        ICoreWebView2Settings3, ICoreWebView2Settings4, ICoreWebView2Settings5> {
 public:
#define POCORIN_FAKE_SETTING(Name)                                                  \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return set(#Name, value); } \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return read(#Name, value); }
  POCORIN_FAKE_SETTING(IsScriptEnabled)
  POCORIN_FAKE_SETTING(IsWebMessageEnabled)
  POCORIN_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  POCORIN_FAKE_SETTING(IsStatusBarEnabled)
  POCORIN_FAKE_SETTING(AreDevToolsEnabled)
  POCORIN_FAKE_SETTING(AreDefaultContextMenusEnabled)
  POCORIN_FAKE_SETTING(AreHostObjectsAllowed)
  POCORIN_FAKE_SETTING(IsZoomControlEnabled)
  POCORIN_FAKE_SETTING(IsBuiltInErrorPageEnabled)
  POCORIN_FAKE_SETTING(AreBrowserAcceleratorKeysEnabled)
  POCORIN_FAKE_SETTING(IsPasswordAutosaveEnabled)
  POCORIN_FAKE_SETTING(IsGeneralAutofillEnabled)
  POCORIN_FAKE_SETTING(IsPinchZoomEnabled)
  POCORIN_FAKE_SETTING(IsSwipeNavigationEnabled)
#undef POCORIN_FAKE_SETTING

 private:
  HRESULT set(const char* name, BOOL value) {
    values_[name] = value;
    log(std::string("settings.put_") + name + " " + std::to_string(value != FALSE));
    return S_OK;
  }
  HRESULT read(const char* name, BOOL* value) {
    if (!value) return E_POINTER;
    auto found = values_.find(name);
    *value = found == values_.end() ? TRUE : found->second;
    return S_OK;
  }
  std::map<std::string, BOOL> values_;
};

// --- requests and responses ---------------------------------------------------------

class Request final : public ComObject<StubWebResourceRequest> {
 public:
  explicit Request(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return giveOut(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return giveOut("GET", method); }

 private:
  std::string uri_;
};

class Response final : public ComObject<StubWebResourceResponse> {
 public:
  Response(IStream* content, int status, std::string reason, std::string headers)
      : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  int status() const { return status_; }
  const std::string& reason() const { return reason_; }
  const std::string& headers() const { return headers_; }
  std::string body() const {
    std::string bytes;
    if (!content_) return bytes;
    LARGE_INTEGER start{};
    content_->Seek(start, STREAM_SEEK_SET, nullptr);
    char buffer[8192];
    ULONG got = 0;
    while (SUCCEEDED(content_->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
    return bytes;
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::string reason_;
  std::string headers_;
};

class ResourceArgs final : public ComObject<StubWebResourceRequestedEventArgs> {
 public:
  ResourceArgs(std::string uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : request_(ComPtr<ICoreWebView2WebResourceRequest>::adopt(new Request(std::move(uri)))), context_(context) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    if (!request) return E_POINTER;
    *request = request_.get();
    request_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr<ICoreWebView2WebResourceResponse>(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    if (!context) return E_POINTER;
    *context = context_;
    return S_OK;
  }
  Response* response() const { return dynamic_cast<Response*>(response_.get()); }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
};

// --- event arguments ----------------------------------------------------------------

class MessageArgs final : public ComObject<StubWebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string json, std::optional<std::string> text)
      : source_(std::move(source)), json_(std::move(json)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return giveOut(source_, value); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override { return giveOut(json_, value); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    if (!value) return E_POINTER;
    if (!text_) {
      *value = nullptr;
      log("message.TryGetWebMessageAsString E_INVALIDARG");
      return E_INVALIDARG;
    }
    log("message.TryGetWebMessageAsString S_OK");
    return giveOut(*text_, value);
  }

 private:
  std::string source_;
  std::string json_;
  std::optional<std::string> text_;
};

class NavigationStartingArgs final : public ComObject<StubNavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, UINT64 id) : uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return giveOut(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return no(value); }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { return no(value); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    if (!cancel) return E_POINTER;
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }
  bool cancelled() const { return cancel_ != FALSE; }

 private:
  static HRESULT no(BOOL* value) {
    if (!value) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  std::string uri_;
  UINT64 id_;
  BOOL cancel_ = FALSE;
};

class NavigationCompletedArgs final : public ComObject<StubNavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(bool success, UINT64 id) : success_(success), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    if (!success) return E_POINTER;
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    if (!status) return E_POINTER;
    *status = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  bool success_;
  UINT64 id_;
};

class NewWindowArgs final : public ComObject<StubNewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return giveOut(uri_, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    newWindow_ = window != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  bool handled() const { return handled_ != FALSE; }
  bool newWindow() const { return newWindow_; }

 private:
  std::string uri_;
  BOOL handled_ = FALSE;
  bool newWindow_ = false;
};

class ProcessFailedArgs final : public ComObject<StubProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class AcceleratorArgs final : public ComObject<StubAcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorArgs(UINT vk, bool repeat) : vk_(vk), repeat_(repeat) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* vk) override {
    if (!vk) return E_POINTER;
    *vk = vk_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    if (!status) return E_POINTER;
    *status = COREWEBVIEW2_PHYSICAL_KEY_STATUS{1, 0, FALSE, FALSE, repeat_ ? TRUE : FALSE, FALSE};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  bool handled() const { return handled_ != FALSE; }

 private:
  UINT vk_;
  bool repeat_;
  BOOL handled_ = FALSE;
};

// --- the web view -------------------------------------------------------------------

// `pattern` with `*` matching any run of characters.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (wildcardMatch(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && wildcardMatch(pattern.substr(1), text.substr(1));
}

std::string fileNameOf(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string name(uri.substr(uri.find_last_of('/') + 1));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  }
  return name.empty() ? "_" : name;
}

class WebView final : public ComObject<StubWebView> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    if (!settings) return E_POINTER;
    log("webview.get_Settings");
    *settings = settings_.get();
    settings_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return giveOut(document_, uri); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    std::string target = uri ? narrow(uri) : "";
    log("webview.Navigate " + target);
    source_ = target;
    if (Runtime::get().failStep() == "load") return S_OK;  // a page that never loads
    ComPtr<WebView> self(this);
    Runtime::get().post([self, target] { self->navigation(target, false); });
    return S_OK;
  }
  // Loads the current top-level document again, as a navigation of its own.
  HRESULT STDMETHODCALLTYPE Reload() override {
    log("webview.Reload");
    if (Runtime::get().failStep() == "load" || source_.empty()) return S_OK;
    ComPtr<WebView> self(this);
    std::string target = source_;
    Runtime::get().post([self, target] { self->navigation(target, false); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    std::string text = script ? narrow(script) : "";
    log("webview.AddScriptToExecuteOnDocumentCreated bytes=" + std::to_string(text.size()));
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
    int id = ++scripts_;
    Runtime::get().post([done, id] {
      log("completed AddScriptToExecuteOnDocumentCreated");
      if (done) {
        Runtime::get().invoking("AddScriptToExecuteOnDocumentCreated completion",
                                [&] { done->Invoke(S_OK, widen(std::to_string(id)).c_str()); });
      }
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    log("webview.ExecuteScript " + (script ? narrow(script) : std::string()));
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
    Runtime::get().post([done] {
      // The page's runtime returns nothing.
      if (done) Runtime::get().invoking("ExecuteScript completion", [&] { done->Invoke(S_OK, L"null"); });
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR const uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT const context) override {
    std::string pattern = uri ? narrow(uri) : "";
    filters_.push_back(pattern);
    log("webview.AddWebResourceRequestedFilter " + pattern + " " + std::to_string(context));
    return S_OK;
  }

#define POCORIN_FAKE_EVENT(Name, Handler)                                                          \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    return on##Name##_.add(handler, token);                                                       \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override { return on##Name##_.remove(token); }
  POCORIN_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  POCORIN_FAKE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  POCORIN_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  POCORIN_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  POCORIN_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  POCORIN_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  POCORIN_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
#undef POCORIN_FAKE_EVENT

  // --- what the test drives, on the UI thread ---

  void navigation(const std::string& uri, bool frame) {
    auto starting = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(uri, ++navigations_));
    (frame ? onFrameNavigationStarting_ : onNavigationStarting_).fire(static_cast<ICoreWebView2*>(this), starting.get());
    if (starting->cancelled()) {
      log(std::string(frame ? "frame-navigation " : "navigation ") + uri + " cancelled");
      if (!frame) completed(false);
      return;
    }
    log(std::string(frame ? "frame-navigation " : "navigation ") + uri + " allowed");
    if (frame) return;
    source_ = uri;
    Response* response = nullptr;
    auto args = serve(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, response);
    bool success = response && response->status() == 200;
    if (success) document_ = uri;
    completed(success);
  }

  void completed(bool success) {
    auto args = ComPtr<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(success, navigations_));
    log("navigation completed success=" + std::to_string(success));
    onNavigationCompleted_.fire(static_cast<ICoreWebView2*>(this), args.get());
  }

  // A request through the binding's resource handler: logged with its
  // answer, the body written to the dump folder.
  ComPtr<ResourceArgs> serve(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, Response*& response) {
    response = nullptr;
    bool routed = false;
    for (const auto& filter : filters_) routed = routed || wildcardMatch(filter, uri.substr(0, uri.find('#')));
    if (!routed) {
      log("serve " + uri + " not routed");
      return {};
    }
    auto args = ComPtr<ResourceArgs>::adopt(new ResourceArgs(uri, context));
    onWebResourceRequested_.fire(static_cast<ICoreWebView2*>(this), args.get());
    response = args->response();
    if (!response) {
      log("serve " + uri + " no response");
      return args;
    }
    std::string headers = response->headers();
    for (auto at = headers.find("\r\n"); at != std::string::npos; at = headers.find("\r\n")) headers.replace(at, 2, " | ");
    std::string body = response->body();
    log("serve " + uri + " " + std::to_string(response->status()) + " " + response->reason() +
        " bytes=" + std::to_string(body.size()) + " | " + headers);
    std::string folder = Runtime::get().dumpFolder();
    if (!folder.empty()) {
      if (std::FILE* file = _wfopen(widen(folder + "\\" + fileNameOf(uri)).c_str(), L"wb")) {
        std::fwrite(body.data(), 1, body.size(), file);
        std::fclose(file);
      }
    }
    return args;
  }

  void post(const std::string& source, const std::string& json, std::optional<std::string> text) {
    auto args = ComPtr<MessageArgs>::adopt(new MessageArgs(source, json, std::move(text)));
    onWebMessageReceived_.fire(static_cast<ICoreWebView2*>(this), args.get());
  }

  void newWindow(const std::string& uri) {
    auto args = ComPtr<NewWindowArgs>::adopt(new NewWindowArgs(uri));
    onNewWindowRequested_.fire(static_cast<ICoreWebView2*>(this), args.get());
    log("newwindow " + uri + " handled=" + std::to_string(args->handled()) +
        " window=" + std::to_string(args->newWindow()));
  }

  void processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    onProcessFailed_.fire(static_cast<ICoreWebView2*>(this), args.get());
  }

  const std::string& document() const { return document_; }

 private:
  ComPtr<Settings> settings_ = ComPtr<Settings>::adopt(new Settings());
  std::vector<std::string> filters_;
  std::string document_;
  std::string source_;  // the top frame's last navigation, what a reload loads
  UINT64 navigations_ = 0;
  int scripts_ = 0;
  Event<ICoreWebView2NavigationStartingEventHandler> onNavigationStarting_{"NavigationStarting"};
  Event<ICoreWebView2NavigationStartingEventHandler> onFrameNavigationStarting_{"FrameNavigationStarting"};
  Event<ICoreWebView2NavigationCompletedEventHandler> onNavigationCompleted_{"NavigationCompleted"};
  Event<ICoreWebView2ProcessFailedEventHandler> onProcessFailed_{"ProcessFailed"};
  Event<ICoreWebView2WebMessageReceivedEventHandler> onWebMessageReceived_{"WebMessageReceived"};
  Event<ICoreWebView2NewWindowRequestedEventHandler> onNewWindowRequested_{"NewWindowRequested"};
  Event<ICoreWebView2WebResourceRequestedEventHandler> onWebResourceRequested_{"WebResourceRequested"};
};

class Controller final : public ComObject<StubController2, ICoreWebView2Controller> {
 public:
  explicit Controller(HWND parent) : parent_(parent) {}
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    if (!visible) return E_POINTER;
    *visible = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    const bool change = (visible != FALSE) != (visible_ != FALSE);
    visible_ = visible;
    log("controller.put_IsVisible " + std::to_string(visible != FALSE));
    if (visible && change && IsWindowVisible(GetAncestor(parent_, GA_ROOT))) {
      log("view shown");
      if (!painted_) log("view painted");
      painted_ = true;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    if (!bounds) return E_POINTER;
    *bounds = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    bounds_ = bounds;
    log("controller.put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
        std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
    return onAccelerator_.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
    return onAccelerator_.remove(token);
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    log("controller.NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    log("controller.Close");
    const std::string& running = Runtime::get().handler();
    if (!running.empty()) log("reentrancy: Controller.Close inside the " + running + " handler");
    if (!painted_) log("view never painted");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    if (!view) return E_POINTER;
    *view = view_.get();
    view_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override {
    if (!color) return E_POINTER;
    *color = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
    log("controller.put_DefaultBackgroundColor " + std::to_string(color.A) + " " + std::to_string(color.R) + " " +
        std::to_string(color.G) + " " + std::to_string(color.B));
    if (color.A != 0 && color.A != 255) return E_INVALIDARG;
    background_ = color;
    return S_OK;
  }

  void accelerator(UINT vk, bool repeat) {
    auto args = ComPtr<AcceleratorArgs>::adopt(new AcceleratorArgs(vk, repeat));
    onAccelerator_.fire(static_cast<ICoreWebView2Controller*>(this), args.get());
    log("accel " + std::to_string(vk) + (repeat ? " repeat" : "") + " handled=" + std::to_string(args->handled()));
  }

  WebView& view() { return *view_.get(); }
  HWND root() const { return GetAncestor(parent_, GA_ROOT); }
  bool browserGone() const { return browserGone_; }
  void endBrowser() { browserGone_ = true; }

 private:
  ComPtr<WebView> view_ = ComPtr<WebView>::adopt(new WebView());
  HWND parent_;
  bool painted_ = false;
  bool browserGone_ = false;
  BOOL visible_ = TRUE;  // as the real controller starts
  RECT bounds_{};
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  Event<ICoreWebView2AcceleratorKeyPressedEventHandler> onAccelerator_{"AcceleratorKeyPressed"};
};

void runCommand(Controller& controller, const std::string& line) {
  std::string command = line.substr(0, line.find(' '));
  std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
  WebView& view = controller.view();
  log("command " + command);
  if (command == "request") {
    Response* response = nullptr;
    view.serve(rest, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, response);
  } else if (command == "navigate" || command == "frame-navigate") {
    view.navigation(rest, command == "frame-navigate");
  } else if (command == "newwindow") {
    view.newWindow(rest);
  } else if (command == "message") {
    view.post(view.document(), "\"(a string)\"", rest);
  } else if (command == "message-json") {
    view.post(view.document(), rest, std::nullopt);
  } else if (command == "frame-message") {
    std::string source = rest.substr(0, rest.find(' '));
    view.post(source, "\"(a string)\"", rest.size() > source.size() ? rest.substr(source.size() + 1) : "");
  } else if (command == "complete") {
    view.completed(true);
  } else if (command == "process") {
    view.processFailed(rest == "browser"    ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                       : rest == "renderer" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                            : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  } else if (command == "accel") {
    controller.accelerator(static_cast<UINT>(std::atoi(rest.c_str())), rest.find("repeat") != std::string::npos);
  } else if (command == "endsession") {
    HWND root = controller.root();
    const DWORD pause = static_cast<DWORD>(std::atoi(rest.c_str()));
    std::thread([root, pause] {
      constexpr LPARAM kLogoff = static_cast<LPARAM>(0x80000000u);  // ENDSESSION_LOGOFF
      LRESULT agreed = SendMessageW(root, WM_QUERYENDSESSION, 0, kLogoff);
      log("endsession: WM_QUERYENDSESSION answered " + std::to_string(agreed));
      Sleep(pause);
      SendMessageW(root, WM_ENDSESSION, TRUE, kLogoff);
      log("endsession: WM_ENDSESSION answered");
    }).detach();
  } else if (command == "window") {
    const int show = rest == "hide" ? SW_HIDE : rest == "minimize" ? SW_MINIMIZE : rest == "restore" ? SW_RESTORE : SW_SHOW;
    ShowWindow(controller.root(), show);
  } else {
    log("unknown command " + command);
  }
}

class Environment final : public ComObject<StubEnvironment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    log("environment.CreateCoreWebView2Controller window=" + std::to_string(IsWindow(parent) != FALSE) +
        " visible=" + std::to_string(IsWindowVisible(parent) != FALSE));
    if (!handler) return E_POINTER;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    Runtime::get().post([done, parent] {
      const char* what = "CreateCoreWebView2Controller completion";
      if (Runtime::get().failStep() == "controller") {
        log("completed CreateCoreWebView2Controller E_FAIL");
        Runtime::get().invoking(what, [&] { done->Invoke(E_FAIL, nullptr); });
        return;
      }
      auto controller = ComPtr<Controller>::adopt(new Controller(parent));
      Runtime::get().setCommandHandler([controller](const std::string& line) { runCommand(*controller.get(), line); });
      Runtime::get().setSessionHandler([controller](HWND window) {
        if (window != controller->root() || controller->browserGone()) return;
        controller->endBrowser();
        log("browser exited: the session ends");
        controller->view().processFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
      });
      log("completed CreateCoreWebView2Controller");
      Runtime::get().invoking(what, [&] { done->Invoke(S_OK, controller.get()); });
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    if (!response) return E_POINTER;
    *response = new Response(content, status, reason ? narrow(reason) : "", headers ? narrow(headers) : "");
    return S_OK;
  }
};

std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "STA" : "other";
}

}  // namespace
}  // namespace webview2::fake

using namespace webview2;
using ::win32::narrow;

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  fake::Runtime& runtime = fake::Runtime::get();
  runtime.start();
  std::string target = "(none)";
  std::string arguments = "(none)";
  ComPtr<ICoreWebView2EnvironmentOptions> options =
      as<ICoreWebView2EnvironmentOptions>(ComPtr<IUnknown>(environmentOptions));
  LPWSTR text = nullptr;
  if (options && SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&text))) target = takeString(text);
  if (options && SUCCEEDED(options->get_AdditionalBrowserArguments(&text))) arguments = takeString(text);
  fake::log("environment.create checkRunningInstance=" + std::to_string(checkRunningInstance) +
            " runtimeType=" + std::to_string(runtimeType) + " apartment=" + fake::apartment() +
            " targetVersion=" + target + " userDataFolder=" + (userDataFolder ? narrow(userDataFolder) : "") +
            " arguments=" + arguments);
  if (!handler) return E_POINTER;
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  if (runtime.failStep() == "silent") return S_OK;  // a runtime that never answers
  static int creations = 0;
  bool fail = runtime.failStep() == "environment" || (runtime.failStep() == "environment-once" && ++creations == 1);
  runtime.post([done, fail] {
    if (fail) {
      fake::log("completed create E_FAIL");
      done->Invoke(E_FAIL, nullptr);
      return;
    }
    auto environment = ComPtr<ICoreWebView2Environment>::adopt(new fake::Environment());
    fake::log("completed create");
    done->Invoke(S_OK, environment.get());
  });
  return S_OK;
}
