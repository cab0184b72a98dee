// The Win32 backend of the desktop application shell (Windows): the window
// and its UI loop. Implements of shell.hpp, shell_win32.hpp and PageBackend:
//  - a frameless, topmost, translucent window sized in device-independent
//    pixels, created hidden and centred on the work area of its monitor;
//    WM_CLOSE = quit; the size the system proposes on a DPI change;
//  - the web view behind the seam of webview.hpp, made by the run's factory
//    (WebView2, webview_webview2.hpp, unless the run names another);
//  - the wake-up of the UI queue (host/ui_queue.hpp): a private message;
//  - key-downs for the accelerators (matched by the page host), screens,
//    placement, the system's move and edge resize, a failed browser process,
//    the page reloaded after its renderer ended;
//  - the tray icon (tray_win32.hpp, its menu host/tray.hpp's), showing and
//    hiding the window, and the window kept on a screen after the displays
//    changed (WM_DISPLAYCHANGE, a new work area, WM_DPICHANGED: host/on_screen.hpp);
//  - the end of the user's session (sign-out, restart, shut-down): the web
//    view's browser process ends on WM_QUERYENDSESSION, which is no crash;
//    on WM_ENDSESSION the listener is stopped, the tray icon removed and the
//    run ends;
//  - the tray icon removed on every way out, the process's own ends included
//    (the crash box, a web view that cannot be made);
//  - the WebView2 runtime check before any window exists.
// What is the same on every platform (message dispatch, start-up order,
// first show, domReady, accelerators, the UI queue, the reload policy, the
// page's origin and answers) is host/'s.
//
// Only this backend: the runtime check and its installer, the crash box of a
// lost browser process, sizes in physical pixels scaled by the window's DPI,
// nothing that runs a message loop inside a web view handler. Left out,
// unlike GTK: forwarding keys typed at the window (the web view has the
// focus and sees them itself; accelerators arrive as its
// AcceleratorKeyPressed), an event channel (events go as ExecuteScript), a
// lost display (Windows has none to lose).
#include "shell_win32.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <memory>
#include <utility>

#include "core/diag.hpp"
#include "host/bridge.hpp"
#include "host/page_host.hpp"
#include "host/shell_store.hpp"
#include "host/tray.hpp"
#include "host/ui_queue.hpp"
#include "windows/session/tray_win32.hpp"
#include "windows/webview2/webview_webview2.hpp"
#include "windows/win32/wide.hpp"
#include "window_win32.hpp"

namespace shell {
namespace win32 {
namespace {

using ::win32::widen;

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"PocorinShellWindow";
constexpr int kIconId = 3;

class Win32Shell final : public PageBackend {
 public:
  explicit Win32Shell(const Options& options) : host_(options, *this) {}

  // PageBackend: post from any thread, the rest on the UI thread.
  bool post(std::function<void()> task) override { return queue_.post(std::move(task)); }
  void evaluate(const std::string& script) override {
    if (webView_) webView_->executeScript(script);
  }
  void beginMove() override { startSystemMove(HTCAPTION); }
  void beginResize(Edge edge) override { startSystemMove(hitTestFor(edge)); }
  // Destroying the window closes the web view, which pumps messages: never
  // inside one of its event handlers (a page's quit message comes in one),
  // so always from the loop.
  void quit() override {
    post([this] {
      if (hwnd_) DestroyWindow(hwnd_);
    });
  }
  void show() override {
    if (hwnd_) ShowWindow(hwnd_, SW_SHOW);
  }
  void setPosition(std::int64_t x, std::int64_t y) override {
    if (!hwnd_) return;
    RECT work = workAreaOf(hwnd_);
    SetWindowPos(hwnd_, nullptr, static_cast<int>(work.left + x), static_cast<int>(work.top + y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ScreenList listScreens() override {
    struct Walk {
      HMONITOR current;
      ScreenList list;
    } walk{hwnd_ ? MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST) : nullptr, {}};
    auto visit = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
      auto& walk = *reinterpret_cast<Walk*>(data);
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (!GetMonitorInfoW(monitor, &info)) return TRUE;
      walk.list.screens.push_back({info.rcMonitor.right - info.rcMonitor.left,
                                   info.rcMonitor.bottom - info.rcMonitor.top, monitor == walk.current,
                                   (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
      return TRUE;
    };
    if (!EnumDisplayMonitors(nullptr, nullptr, visit, reinterpret_cast<LPARAM>(&walk))) {
      return {{}, "failed to enumerate the displays"};
    }
    return std::move(walk.list);
  }
  bool visible() override { return hwnd_ && IsWindowVisible(hwnd_); }
  void setVisible(bool shown) override {
    if (hwnd_ && shown != visible()) ShowWindow(hwnd_, shown ? SW_SHOW : SW_HIDE);
  }
  void raise() override {
    if (!visible()) return;
    SetWindowPos(hwnd_, options().alwaysOnTop ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd_);
  }
  Desktop desktop() override {
    Desktop desktop;
    if (!hwnd_) return desktop;
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    desktop.window = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
    auto visit = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (GetMonitorInfoW(monitor, &info)) {
        const RECT& work = info.rcWork;
        reinterpret_cast<Desktop*>(data)->workAreas.push_back(
            {work.left, work.top, work.right - work.left, work.bottom - work.top});
      }
      return TRUE;
    };
    EnumDisplayMonitors(nullptr, nullptr, visit, reinterpret_cast<LPARAM>(&desktop));
    return desktop;
  }
  void placeOnPrimary(std::int64_t x, std::int64_t y) override {
    if (!hwnd_) return;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) return;
    SetWindowPos(hwnd_, nullptr, static_cast<int>(info.rcWork.left + x), static_cast<int>(info.rcWork.top + y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The run, on the UI thread.
  Error run(const RunConfig& config) {
    if (Error error = createWindow()) return error;
    queue_.open([hwnd = hwnd_] { PostMessageW(hwnd, kRunQueued, 0, 0); });
    startTray();

    WebView::Handlers handlers;
    handlers.onMessage = [this](std::string message) { host_.pageMessage(message); };
    // Queued, so that a load that completes inside navigate() is handled in the loop.
    handlers.onLoadCompleted = [this] {
      post([this] {
        if (hwnd_) host_.loadCompleted();
      });
    };
    handlers.onKeyDown = [this](std::uint32_t vk, bool repeat) { return keyDown(vk, repeat); };
    // Queued too: the crash box runs a message loop of its own, which must
    // not run inside the web view's event handler that reports the failure.
    handlers.onProcessFailed = [this](WebView::Handlers::Failure failure) {
      post([this, failure] { onProcessFailed(failure); });
    };
    WebViewFactory factory = config.webView ? config.webView : webView2Factory();
    WebViewResult created = factory(hwnd_, std::move(handlers));
    if (created.error || !created.view) {
      // Nothing can be shown without it (after a failed runtime install, say).
      diag::line("Failed to create the web view: " + errorText(created.error));
      exitProcess(1);
    }
    webView_ = std::move(created.view);
    RECT client{};
    GetClientRect(hwnd_, &client);
    webView_->resize(client.right - client.left, client.bottom - client.top);
    webView_->addDocumentStartScript(bridge::runtimeScript(options()));
    if (options().assets) webView_->navigate(*options().assets);
    host_.start();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_KEYDOWN &&
          keyDown(static_cast<std::uint32_t>(message.wParam), (message.lParam & (1 << 30)) != 0)) {
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    queue_.close();
    host_.finish();
    webView_.reset();
    return std::nullopt;
  }

 private:
  const Options& options() const { return host_.options(); }

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Shell*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
      case kRunQueued:
        self->queue_.runPending();
        return 0;
      case WM_SIZE:
        if (self->webView_) self->webView_->resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
      case WM_DPICHANGED: {
        const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                     proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        self->screensChanged();
        return 0;
      }
      case WM_DISPLAYCHANGE:
        self->screensChanged();
        return DefWindowProcW(hwnd, message, wParam, lParam);
      case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA) self->screensChanged();
        return DefWindowProcW(hwnd, message, wParam, lParam);
      case WM_NCCALCSIZE:
        if (self->options().frameless && wParam) return 0;  // no non-client area
        return DefWindowProcW(hwnd, message, wParam, lParam);
      case WM_ERASEBKGND:
        return 1;  // no background of its own: the page draws everything
      case WM_CLOSE:
        self->quit();
        return 0;
      case WM_QUERYENDSESSION:
        // The session may end: nothing here stands in its way. The web
        // view's browser processes end on this message themselves.
        self->sessionEnding_ = true;
        return TRUE;
      case WM_ENDSESSION:
        self->sessionEnded(wParam != FALSE);
        return 0;
      case WM_DESTROY:
        if (self->tray_) self->tray_->remove();
        self->tray_.reset();
        self->hwnd_ = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }

  Error createWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconId));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return "failed to register the window class";
    }
    DWORD exStyle = 0;
    if (options().alwaysOnTop) exStyle |= WS_EX_TOPMOST;
    // A frameless window keeps the sizing frame in its style, so that the
    // system's resize works from the page's edges, but no frame on screen:
    // WM_NCCALCSIZE gives the whole window to the client area.
    DWORD style = (options().frameless ? WS_POPUP | WS_THICKFRAME : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
    HWND hwnd = CreateWindowExW(exStyle, kClassName, widen(options().title).c_str(), style, 0, 0, options().width,
                                options().height, nullptr, nullptr, instance, this);
    if (!hwnd) return "failed to create the window";
    hwnd_ = hwnd;
    applyDecorations(hwnd, options());

    // Size in device-independent pixels, scaled to the window's DPI; hidden
    // and centred on the work area of its monitor.
    UINT dpi = dpiOf(hwnd);
    RECT frame{0, 0, MulDiv(options().width, static_cast<int>(dpi), 96), MulDiv(options().height, static_cast<int>(dpi), 96)};
    if (!options().frameless) AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT work = workAreaOf(hwnd);
    SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return std::nullopt;
  }

  void startTray() {
    const TrayOptions& tray = options().tray;
    if (tray.tooltip.empty()) return;
    trayMenu_ = std::make_unique<TrayMenu>(options(), *this);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    tray_ = std::make_unique<Win32Tray>(icon, widen(tray.tooltip), *trayMenu_);
    tray_->add();  // else at the next "TaskbarCreated", or tried again
  }

  // Ends the process here and now: the tray icon goes first, or it would stay
  // in the notification area until the pointer passes over it.
  [[noreturn]] void exitProcess(UINT code) {
    if (tray_) tray_->remove();
    ExitProcess(code);
  }

  // WM_ENDSESSION: `ending` when the session ends (every program has agreed);
  // else the end was called off. Once this returns, the system may end the
  // process at any moment (WM_ENDSESSION's documentation), so everything is
  // done before: the listener stopped, the icon removed, the window (and
  // with it the web view) gone, and the run then ends as after a quit.
  void sessionEnded(bool ending) {
    if (!ending) {
      sessionEnding_ = false;
      // The browser process ended meanwhile and the session goes on: the
      // program cannot go on without it.
      if (browserLost_) post([this] { onProcessFailed(WebView::Handlers::Failure::BrowserExited); });
      return;
    }
    if (options().onSessionEnd) options().onSessionEnd();
    if (tray_) tray_->remove();
    if (hwnd_) DestroyWindow(hwnd_);
  }

  // The displays changed: once the system has told every window, a window
  // mostly off the screens comes back (host/on_screen.hpp). A hidden one is
  // looked at when it is shown.
  void screensChanged() {
    post([this] {
      if (visible()) keepOnScreen(*this, options().startSpot);
    });
  }

  // A key-down at the window or the page: a menu accelerator's, or not.
  bool keyDown(std::uint32_t vk, bool repeat) {
    const Modifiers held{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0};
    return host_.keyDown(vk, held, repeat);
  }

  void onProcessFailed(WebView::Handlers::Failure failure) {
    if (failure == WebView::Handlers::Failure::BrowserExited) {
      // The browser's processes end when the session ends, so this is no
      // crash then (WebView2Feedback #3700, #3620, #3574): the session's
      // WM_ENDSESSION ends the program. The browser may hear of the end
      // before this window does: SM_SHUTTINGDOWN tells it already.
      browserLost_ = true;
      if (!hwnd_ || sessionEnding_ || GetSystemMetrics(SM_SHUTTINGDOWN)) return;
      // The icon goes before the box: behind the box the program is over.
      if (tray_) tray_->remove();
      MessageBoxW(hwnd_, L"The WebView2 process crashed and the application needs to be restarted.", L"Error",
                  MB_OK | MB_ICONERROR);
      exitProcess(static_cast<UINT>(-1));
    }
    // A renderer that ended or hangs: the window at least becomes visible.
    if (!hwnd_) return;
    host_.showOnce();
    // One that ended took the page with it: load it again, as the page host's
    // policy allows. One that hangs may come back by itself.
    if (failure != WebView::Handlers::Failure::RendererExited || !webView_) return;
    if (host_.reloadAfterLostRenderer()) webView_->reload();
  }

  // The system's own move (HTCAPTION) or resize (an edge) of the window. The
  // page asks for it from inside the web view's message handler, and the
  // system's move loop is a message loop: posted, it starts once the handler
  // has returned, while the button is still held.
  void startSystemMove(LRESULT hit) {
    if (!hwnd_ || hit == HTNOWHERE) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ReleaseCapture();
    PostMessageW(hwnd_, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(cursor.x, cursor.y));
  }

  PageHost host_;
  HWND hwnd_ = nullptr;  // UI thread only
  UiQueue queue_;
  std::unique_ptr<TrayMenu> trayMenu_;
  std::unique_ptr<Win32Tray> tray_;
  std::unique_ptr<WebView> webView_;
  bool sessionEnding_ = false;  // between WM_QUERYENDSESSION and WM_ENDSESSION
  bool browserLost_ = false;    // the web view's browser process has ended
};

}  // namespace

Error run(const Options& options, RunConfig config) {
  // Diagnostic lines end with a bare line feed, as on every platform (the C
  // runtime's text mode would write CR LF).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (config.checkRuntime) {
    if (Error error = ensureWebView2Runtime()) return error;
  }
  return keepForever<Win32Shell>(options).run(config);
}

}  // namespace win32

}  // namespace shell
