// The WebView2 web view behind the shell's WebView seam:
//  - COM apartment-threaded on the UI thread; the environment from the
//    built-in loader with the platform's settings (webview2_settings.hpp:
//    the profile folder, the browser's arguments); a windowed controller in
//    the shell's window, fitted to its client area, visible exactly while
//    the window is shown and not minimised;
//  - transparent default background (the window is blended by its alpha:
//    window_win32.hpp), no context menu, developer tools, status bar,
//    browser keys, zoom or swipe navigation (pinch zoom stays);
//  - the page served from the embedded asset set under a made-up https origin
//    (host/page_origin.hpp); navigations that leave it are cancelled, new
//    windows refused;
//  - the page runtime added before the first navigation; string messages of
//    the page's own document to onMessage, anything else dropped;
//  - completed loads, accelerator key-downs and process failures to the
//    shell's handlers; a reload of the page on the shell's request.
// Every runtime callback reaches the web view through a weak reference, so a
// late one after the view is gone does nothing.
#include "webview_webview2.hpp"

#include <windows.h>
#include <shlwapi.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "windows/win32/wide.hpp"
#include "webview2_api.hpp"
#include "webview2_com.hpp"
#include "webview2_loader.hpp"
#include "host/page_origin.hpp"
#include "webview2_runtime.hpp"

namespace shell::win32 {
namespace {

using namespace ::webview2;
using ::win32::widen;

// The page lives under a made-up https origin (host/page_origin.hpp).
constexpr const shell::PageOrigin& kPage = shell::kHttpsOrigin;
constexpr UINT kCreateTimeoutMs = 60000;
// Window properties of the shell's window: the web view, and the window
// procedure it was subclassed from.
constexpr wchar_t kViewProperty[] = L"PocorinWebView2";
constexpr wchar_t kPreviousProcProperty[] = L"PocorinWebView2Previous";

// What the environment is created with: the browser's arguments
// (browserArguments()) and the oldest runtime the binding supports.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return give(arguments_, value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return take(arguments_, value); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return take(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return give(target_, value); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { return take(target_, value); }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = singleSignOn_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    singleSignOn_ = allow;
    return S_OK;
  }

 private:
  static HRESULT give(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = giveString(text);
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT take(std::wstring& text, LPCWSTR value) {
    text = value ? value : L"";
    return S_OK;
  }
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_ = widen(kMinimumVersion);
  BOOL singleSignOn_ = FALSE;
};

// The web view's state. Owned by WebView2View; the runtime's handlers hold
// weak references.
class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(HWND parent, WebView::Handlers handlers, ComPtr<ICoreWebView2Environment> environment,
       ComPtr<ICoreWebView2Controller> controller)
      : parent_(parent),
        handlers_(std::move(handlers)),
        environment_(std::move(environment)),
        controller_(std::move(controller)) {}

  Error start() {
    if (FAILED(controller_->get_CoreWebView2(webView_.put())) || !webView_) {
      return "the WebView2 controller has no web view";
    }
    if (Error error = applySettings()) return error;
    // Alpha 0: where the page draws nothing, the window shows what lies behind it.
    if (auto controller2 = as<ICoreWebView2Controller2>(controller_)) {
      controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
    }

    HRESULT filtered =
        webView_->AddWebResourceRequestedFilter(widen(std::string(kPage.base) + "*").c_str(),
                                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(filtered)) return failure("failed to route the page's requests", filtered);
    ComPtr<ICoreWebView2> view = webView_;
    ComPtr<ICoreWebView2Controller> controller = controller_;
    HRESULT results[] = {
        listen<ICoreWebView2WebResourceRequestedEventHandler>(
            [view](auto* h, auto* t) { return view->add_WebResourceRequested(h, t); },
            [view](EventRegistrationToken t) { view->remove_WebResourceRequested(t); },
            route<ICoreWebView2>(&Core::onResourceRequested)),
        listen<ICoreWebView2NavigationStartingEventHandler>(
            [view](auto* h, auto* t) { return view->add_NavigationStarting(h, t); },
            [view](EventRegistrationToken t) { view->remove_NavigationStarting(t); },
            route<ICoreWebView2>(&Core::onNavigationStarting)),
        listen<ICoreWebView2NavigationStartingEventHandler>(
            [view](auto* h, auto* t) { return view->add_FrameNavigationStarting(h, t); },
            [view](EventRegistrationToken t) { view->remove_FrameNavigationStarting(t); },
            route<ICoreWebView2>(&Core::onNavigationStarting)),
        listen<ICoreWebView2NewWindowRequestedEventHandler>(
            [view](auto* h, auto* t) { return view->add_NewWindowRequested(h, t); },
            [view](EventRegistrationToken t) { view->remove_NewWindowRequested(t); },
            route<ICoreWebView2>(&Core::onNewWindowRequested)),
        listen<ICoreWebView2WebMessageReceivedEventHandler>(
            [view](auto* h, auto* t) { return view->add_WebMessageReceived(h, t); },
            [view](EventRegistrationToken t) { view->remove_WebMessageReceived(t); },
            route<ICoreWebView2>(&Core::onWebMessage)),
        listen<ICoreWebView2NavigationCompletedEventHandler>(
            [view](auto* h, auto* t) { return view->add_NavigationCompleted(h, t); },
            [view](EventRegistrationToken t) { view->remove_NavigationCompleted(t); },
            route<ICoreWebView2>(&Core::onNavigationCompleted)),
        listen<ICoreWebView2ProcessFailedEventHandler>(
            [view](auto* h, auto* t) { return view->add_ProcessFailed(h, t); },
            [view](EventRegistrationToken t) { view->remove_ProcessFailed(t); },
            route<ICoreWebView2>(&Core::onProcessFailed)),
        listen<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [controller](auto* h, auto* t) { return controller->add_AcceleratorKeyPressed(h, t); },
            [controller](EventRegistrationToken t) { controller->remove_AcceleratorKeyPressed(t); },
            route<ICoreWebView2Controller>(&Core::onAcceleratorKey)),
    };
    for (HRESULT result : results) {
      if (FAILED(result)) return failure("failed to subscribe to the web view's events", result);
    }

    // The controller follows the window: moves (for its popups and the input
    // method) and its end.
    SetPropW(parent_, kViewProperty, this);
    auto previous = SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Core::parentProc));
    SetPropW(parent_, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
    subclassed_ = true;
    // A controller starts visible (IsVisible defaults to TRUE), and the
    // window is still hidden: the view follows the window from here on.
    if (windowShown()) {
      showView();
    } else {
      controller_->put_IsVisible(FALSE);
    }
    return std::nullopt;
  }

  // Ends the web view (before its window is destroyed, or when the view goes).
  void close() {
    if (closed_) return;
    closed_ = true;
    for (auto& remove : removers_) remove();
    removers_.clear();
    if (subclassed_) {
      RemovePropW(parent_, kViewProperty);
      // Unless another procedure was put on top since, which still calls ours.
      if (GetWindowLongPtrW(parent_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Core::parentProc)) {
        SetWindowLongPtrW(parent_, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(RemovePropW(parent_, kPreviousProcProperty)));
      }
    }
    controller_->Close();
    webView_.reset();
  }

  void addDocumentStartScript(const std::string& script) {
    if (!webView_) return;
    ++pendingScripts_;
    auto done = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [weak = weak_from_this()](HRESULT, LPCWSTR) -> HRESULT {
          if (auto core = weak.lock()) core->scriptAdded();
          return S_OK;
        });
    if (FAILED(webView_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), done.get()))) scriptAdded();
  }

  // The first navigation waits until every document-start script is in place.
  void navigate(const AssetSet& assets) {
    assets_ = &assets;
    navigateWhenReady_ = true;
    if (pendingScripts_ == 0) startNavigation();
  }

  // The reload is a navigation like the first: served by the resource
  // handler, its completion reported as a completed load.
  void reload() {
    if (webView_ && navigated_) webView_->Reload();
  }

  void executeScript(const std::string& script) {
    if (webView_) webView_->ExecuteScript(widen(script).c_str(), ignoreResult().get());
  }

  void resize(int width, int height) {
    if (!closed_) controller_->put_Bounds(RECT{0, 0, width, height});
  }

 private:
  // One handler for every script's result: nothing is done with it.
  static const ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>& ignoreResult() {
    static const auto handler =
        makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    return handler;
  }

  static LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProcProperty));
    if (auto* core = static_cast<Core*>(GetPropW(hwnd, kViewProperty))) {
      if (message == WM_MOVE || message == WM_MOVING) core->controller_->NotifyParentWindowPositionChanged();
      if (message == WM_WINDOWPOSCHANGED) core->followVisibility(*reinterpret_cast<const WINDOWPOS*>(lParam));
      // (SIZE_MAXSHOW and SIZE_MAXHIDE tell of other windows: no change of this one's state.)
      if (message == WM_SIZE && wParam <= SIZE_MAXIMIZED) core->followMinimised(wParam == SIZE_MINIMIZED);
      if (message == WM_DESTROY) core->close();
    }
    return previous ? CallWindowProcW(previous, hwnd, message, wParam, lParam)
                    : DefWindowProcW(hwnd, message, wParam, lParam);
  }

  // The window is created hidden and shown when the page has loaded. A web
  // view created and navigated so can stay blank and deaf to the mouse once
  // the window shows, with IsVisible TRUE all along (WebView2Feedback #4763);
  // what cures it is a real change from FALSE to TRUE after the window has
  // shown, then the bounds (#1077, #898; tauri-apps/tauri PR #9246 makes the
  // view invisible on hide and minimise and visible on show). So the view
  // is invisible while the window is hidden or minimised, as the
  // controller's documentation asks of hosts, and each show makes it
  // visible after a FALSE, fits it to the client area and tells it where
  // its window now is.
  void followVisibility(const WINDOWPOS& change) {
    if (closed_) return;
    if ((change.flags & SWP_SHOWWINDOW) && !IsIconic(parent_)) {
      showView();
    } else if (change.flags & SWP_HIDEWINDOW) {
      hideView();
    }
  }
  void followMinimised(bool minimised) {
    if (closed_ || minimised == minimised_) return;
    minimised_ = minimised;
    if (minimised) {
      hideView();
    } else if (windowShown()) {
      showView();
    }
  }
  bool windowShown() const { return IsWindowVisible(parent_) && !IsIconic(parent_); }
  void showView() {
    BOOL visible = FALSE;
    if (FAILED(controller_->get_IsVisible(&visible)) || visible) controller_->put_IsVisible(FALSE);
    controller_->put_IsVisible(TRUE);
    RECT client{};
    GetClientRect(parent_, &client);
    controller_->put_Bounds(client);
    controller_->NotifyParentWindowPositionChanged();
  }
  void hideView() { controller_->put_IsVisible(FALSE); }

  Error applySettings() {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webView_->get_Settings(settings.put())) || !settings) return "the web view has no settings";
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    // The runtime check asked for a runtime that has all of these.
    if (auto settings3 = as<ICoreWebView2Settings3>(settings)) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    if (auto settings5 = as<ICoreWebView2Settings5>(settings)) settings5->put_IsPinchZoomEnabled(TRUE);
    if (auto settings6 = as<ICoreWebView2Settings6>(settings)) settings6->put_IsSwipeNavigationEnabled(FALSE);
    return std::nullopt;
  }

  template <class Handler, class Subscribe, class Remove, class Body>
  HRESULT listen(Subscribe subscribe, Remove remove, Body body) {
    EventRegistrationToken token{};
    auto handler = makeHandler<Handler>(std::move(body));
    HRESULT result = subscribe(handler.get(), &token);
    if (SUCCEEDED(result)) removers_.push_back([remove, token] { remove(token); });
    return result;
  }

  // An event handler's body that calls `member` while the view lives.
  template <class Sender, class Args>
  std::function<HRESULT(Sender*, Args*)> route(void (Core::*member)(Args*)) {
    return [weak = weak_from_this(), member](Sender*, Args* args) -> HRESULT {
      if (auto core = weak.lock(); core && args) (core.get()->*member)(args);
      return S_OK;
    };
  }

  void scriptAdded() {
    if (--pendingScripts_ == 0 && navigateWhenReady_) startNavigation();
  }

  void startNavigation() {
    if (!webView_ || navigated_) return;
    navigated_ = true;
    webView_->Navigate(widen(kPage.startPage()).c_str());
  }

  void onResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    if (!assets_ || FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) return;
    shell::PageResponse answer = shell::respond(*assets_, kPage, takeString(uri));
    std::string headers;  // one string of "Name: value" lines separated by CR LF
    for (const auto& [name, value] : answer.headers()) {
      if (!headers.empty()) headers += "\r\n";
      headers += std::string(name) + ": " + std::string(value);
    }
    auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), answer.status, widen(answer.reason).c_str(),
                                                          widen(headers).c_str(), response.put()))) {
      args->put_Response(response.get());
    }
  }

  void onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    bool known = SUCCEEDED(args->get_Uri(&uri));
    if (!known || !kPage.contains(takeString(uri))) args->put_Cancel(TRUE);
  }

  // Handled without a new web view: the page's window.open gets nothing.
  void onNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) { args->put_Handled(TRUE); }

  // This event carries the messages of the top-level document only (a
  // frame's come through the frame's own object, which is never subscribed);
  // the source must still be the page's origin.
  void onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source)) || !kPage.contains(takeString(source))) return;
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text)) || !text) return;  // not a string
    std::string message = takeString(text);
    if (handlers_.onMessage) handlers_.onMessage(std::move(message));
  }

  void onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success && handlers_.onLoadCompleted) handlers_.onLoadCompleted();
  }

  void onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind)) || !handlers_.onProcessFailed) return;
    using Failure = WebView::Handlers::Failure;
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        handlers_.onProcessFailed(Failure::BrowserExited);
        break;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        handlers_.onProcessFailed(Failure::RendererExited);
        break;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        handlers_.onProcessFailed(Failure::RendererUnresponsive);
        break;
      default:  // helper processes: the runtime starts them again
        break;
    }
  }

  void onAcceleratorKey(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT vk = 0;
    COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
    if (FAILED(args->get_KeyEventKind(&kind)) || kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return;
    if (FAILED(args->get_VirtualKey(&vk)) || FAILED(args->get_PhysicalKeyStatus(&status))) return;
    if (handlers_.onKeyDown && handlers_.onKeyDown(vk, status.WasKeyDown != FALSE)) args->put_Handled(TRUE);
  }

  HWND parent_;
  WebView::Handlers handlers_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  std::vector<std::function<void()>> removers_;
  bool subclassed_ = false;
  bool minimised_ = false;
  const AssetSet* assets_ = nullptr;
  int pendingScripts_ = 0;
  bool navigateWhenReady_ = false;
  bool navigated_ = false;
  bool closed_ = false;
};

class WebView2View final : public WebView {
 public:
  explicit WebView2View(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  ~WebView2View() override { core_->close(); }

  void addDocumentStartScript(std::string script) override { core_->addDocumentStartScript(script); }
  void navigate(const AssetSet& assets) override { core_->navigate(assets); }
  void reload() override { core_->reload(); }
  void executeScript(std::string script) override { core_->executeScript(script); }
  void resize(int width, int height) override { core_->resize(width, height); }

 private:
  std::shared_ptr<Core> core_;
};

// The two asynchronous steps of creation, as their handlers report them.
struct Creation {
  bool done = false;
  Error error;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;

  void fail(const char* what, HRESULT result) {
    done = true;
    error = failure(what, FAILED(result) ? result : E_POINTER);
  }
};

// Serves the thread's messages until the creation is done, the loop is asked
// to quit, or the time is up.
void waitFor(Creation& creation) {
  UINT_PTR timer = SetTimer(nullptr, 0, kCreateTimeoutMs, nullptr);
  MSG message;
  while (!creation.done) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      creation.done = true;
      creation.error = "the message loop ended while the web view was being created";
      break;
    }
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
      creation.done = true;
      creation.error = "the WebView2 runtime did not answer within 60 s";
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, timer);
}

WebViewResult createWebView2(void* window, WebView::Handlers handlers) {
  HWND parent = static_cast<HWND>(window);
  // Kept for the life of the process: the web view ends only with it.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return {nullptr, failure("failed to initialise COM", com)};
  Discovery discovery = discoverRuntime();
  if (!discovery.runtime) return {nullptr, "no WebView2 runtime found"};

  auto creation = std::make_shared<Creation>();
  auto controllerDone = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [creation](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        if (creation->done) return S_OK;  // too late
        if (FAILED(result) || !controller) {
          creation->fail("failed to create the WebView2 controller", result);
          return S_OK;
        }
        creation->controller = ComPtr<ICoreWebView2Controller>(controller);
        creation->done = true;
        return S_OK;
      });
  auto environmentDone = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [creation, parent, controllerDone](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        if (creation->done) return S_OK;
        if (FAILED(result) || !environment) {
          creation->fail("failed to create the WebView2 environment", result);
          return S_OK;
        }
        creation->environment = ComPtr<ICoreWebView2Environment>(environment);
        HRESULT started = environment->CreateCoreWebView2Controller(parent, controllerDone.get());
        if (FAILED(started)) creation->fail("failed to create the WebView2 controller", started);
        return S_OK;
      });
  auto options = ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(browserArguments()));
  if (Error error = startEnvironment(*discovery.runtime, userDataFolder(), options.get(), environmentDone.get())) {
    return {nullptr, error};
  }
  waitFor(*creation);
  if (creation->error) return {nullptr, creation->error};

  auto core = std::make_shared<Core>(parent, std::move(handlers), creation->environment, creation->controller);
  if (Error error = core->start()) {
    core->close();
    return {nullptr, error};
  }
  return {std::make_unique<WebView2View>(std::move(core)), std::nullopt};
}

}  // namespace

WebViewFactory webView2Factory() { return createWebView2; }

}  // namespace shell::win32
