// The Windows shell: a frameless, topmost, translucent Win32 window that
// hosts the page's web view, the UI message loop, the menu accelerators, the
// screens and window placement, and the tasks that run the host's callbacks
// and bound methods.
//
// Threads: everything that touches the window or the web view runs on the UI
// thread (the one that called run). Other threads queue work with post(),
// which wakes the loop with a private message.
#include "shell_win32.hpp"
#include "../win32/wide.hpp"

#include <windows.h>
#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "../diag.hpp"
#include "bridge.hpp"
#include "shell_win32_accel.hpp"
#include "win32/webview_webview2.hpp"

namespace shell {
namespace win32 {
namespace {

using ::win32::widen;

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"PocorinShellWindow";
constexpr int kIconId = 3;

// DWM attributes newer than the mingw-w64 headers.
constexpr DWORD kDwmWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kDwmBorderColor = 34;             // DWMWA_BORDER_COLOR
constexpr DWORD kDwmSystemBackdropType = 38;      // DWMWA_SYSTEMBACKDROP_TYPE
constexpr int kCornerDoNotRound = 1;              // DWMWCP_DONOTROUND
constexpr DWORD kColorNone = 0xFFFFFFFE;          // DWMWA_COLOR_NONE
constexpr int kBackdropNone = 1;                  // DWMSBT_NONE

// A function of a system DLL that older Windows versions may lack.
template <typename F>
F systemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) handle = LoadLibraryW(module);
  if (!handle) return nullptr;
  // Through void(*)(), which converts to and from any function pointer.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

UINT dpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow) {
    if (UINT dpi = getDpiForWindow(hwnd)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

DWORD windowsBuild() {
  struct VersionInfo {
    ULONG size, major, minor, build, platform;
    WCHAR servicePack[128];
  };
  using RtlGetVersionFn = LONG(WINAPI*)(VersionInfo*);
  auto rtlGetVersion = systemFunction<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  VersionInfo info{};
  info.size = sizeof info;
  return rtlGetVersion && rtlGetVersion(&info) == 0 ? info.build : 0;
}

// No shadow, border or rounded corners around the frameless window, and no
// backdrop material behind a translucent one (a blur-behind accent before
// Windows 11 22H2, which has no backdrop types).
void applyDecorations(HWND hwnd, const Options& options) {
  if (options.frameless) {
    DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &kCornerDoNotRound, sizeof kCornerDoNotRound);
    DwmSetWindowAttribute(hwnd, kDwmBorderColor, &kColorNone, sizeof kColorNone);
  }
  if (!options.translucentWindow) return;
  if (windowsBuild() >= 22621) {
    DwmSetWindowAttribute(hwnd, kDwmSystemBackdropType, &kBackdropNone, sizeof kBackdropNone);
    return;
  }
  struct AccentPolicy {
    int state, flags, gradientColor, animationId;
  };
  struct CompositionData {
    int attribute;
    void* data;
    SIZE_T size;
  };
  using SetCompositionFn = BOOL(WINAPI*)(HWND, CompositionData*);
  auto setComposition = systemFunction<SetCompositionFn>(L"user32.dll", "SetWindowCompositionAttribute");
  if (!setComposition) return;
  AccentPolicy accent{3 /* ACCENT_ENABLE_BLURBEHIND */, 0, 0, 0};
  CompositionData data{19 /* WCA_ACCENT_POLICY */, &accent, sizeof accent};
  setComposition(hwnd, &data);
}

RECT workAreaOf(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

LRESULT edgeHitTest(std::string_view edge) {
  if (edge == "n") return HTTOP;
  if (edge == "s") return HTBOTTOM;
  if (edge == "e") return HTRIGHT;
  if (edge == "w") return HTLEFT;
  if (edge == "nw") return HTTOPLEFT;
  if (edge == "ne") return HTTOPRIGHT;
  if (edge == "sw") return HTBOTTOMLEFT;
  if (edge == "se") return HTBOTTOMRIGHT;
  return HTNOWHERE;
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Work for the UI thread, queued from any thread.
class UiQueue {
 public:
  void open(HWND hwnd) {
    std::lock_guard guard(lock_);
    hwnd_ = hwnd;
  }
  bool post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    if (!hwnd_) return false;
    tasks_.push_back(std::move(task));
    PostMessageW(hwnd_, kRunQueued, 0, 0);
    return true;
  }
  void runPending() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard guard(lock_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }
  // Refuses new work and runs what is left (against a window that is gone).
  void close() {
    {
      std::lock_guard guard(lock_);
      hwnd_ = nullptr;
    }
    runPending();
  }

 private:
  std::mutex lock_;
  HWND hwnd_ = nullptr;
  std::deque<std::function<void()>> tasks_;
};

struct MenuAccelerator {
  Accelerator keys;
  std::function<void()> action;
};

void collectAccelerators(const std::vector<MenuItem>& items, std::vector<MenuAccelerator>& out) {
  for (const auto& item : items) {
    if (auto keys = parseAccelerator(item.accelerator); keys && item.action) out.push_back({*keys, item.action});
    collectAccelerators(item.submenu, out);
  }
}

class Win32Context : public Context, public std::enable_shared_from_this<Win32Context> {
 public:
  explicit Win32Context(const Options& options)
      : options_(options),
        methods_(options.boundObject, options.methods),
        onDomReady_(options.onDomReady),
        uiThread_(GetCurrentThreadId()) {
    collectAccelerators(options.menu, accelerators_);
  }

  // Context operations: any thread.
  void quit() override {
    post([this] { destroyWindow(); });
  }

  ScreenList screens() override {
    if (GetCurrentThreadId() == uiThread_) return listScreens();
    auto answer = std::make_shared<std::promise<ScreenList>>();
    auto future = answer->get_future();
    if (!post([this, answer] { answer->set_value(listScreens()); })) return {{}, "the shell is not running"};
    return future.get();
  }

  void setPosition(std::int64_t x, std::int64_t y) override {
    post([this, x, y] {
      if (!hwnd_) return;
      RECT work = workAreaOf(hwnd_);
      SetWindowPos(hwnd_, nullptr, static_cast<int>(work.left + x), static_cast<int>(work.top + y), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

  void runScript(std::string script) override {
    post([this, script = std::move(script)]() mutable {
      if (webView_) webView_->executeScript(std::move(script));
    });
  }

  void emit(std::string name, nlohmann::json args) override { runScript(bridge::emitScript(name, args)); }

  // The run, on the UI thread.
  Error run(const RunConfig& config) {
    if (Error error = createWindow()) return error;
    queue_.open(hwnd_);

    WebView::Handlers handlers;
    handlers.onMessage = [this](std::string message) { onPageMessage(message); };
    // Queued, so that a load that completes inside navigate() is handled in the loop.
    handlers.onLoadCompleted = [this] { post([this] { onLoadCompleted(); }); };
    handlers.onKeyDown = [this](std::uint32_t vk, bool repeat) { return dispatchAccelerator(vk, repeat); };
    handlers.onProcessFailed = [this](WebView::Handlers::Failure failure) { onProcessFailed(failure); };
    WebViewFactory factory = config.webView ? config.webView : webView2Factory();
    WebViewResult created = factory(hwnd_, std::move(handlers));
    if (created.error || !created.view) {
      // Nothing can be shown without it (after a failed runtime install, say).
      diag::line("Failed to create the web view: " + errorText(created.error));
      ExitProcess(1);
    }
    webView_ = std::move(created.view);
    RECT client{};
    GetClientRect(hwnd_, &client);
    webView_->resize(client.right - client.left, client.bottom - client.top);
    webView_->addDocumentStartScript(bridge::runtimeScript(options_));
    if (options_.assets) webView_->navigate(*options_.assets);

    // startup runs on a task of its own; the ready tasks wait for it, so
    // that whatever it stores is there before anything reads it.
    auto started = std::make_shared<std::promise<void>>();
    startupDone_ = started->get_future().share();
    std::thread([self = shared_from_this(), started, startup = options_.onStartup] {
      if (startup) startup(*self);
      started->set_value();
    }).detach();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_KEYDOWN &&
          dispatchAccelerator(static_cast<std::uint32_t>(message.wParam), (message.lParam & (1 << 30)) != 0)) {
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    queue_.close();
    webView_.reset();
    return std::nullopt;
  }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Context*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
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
        return 0;
      }
      case WM_NCCALCSIZE:
        if (self->options_.frameless && wParam) return 0;  // no non-client area
        return DefWindowProcW(hwnd, message, wParam, lParam);
      case WM_ERASEBKGND:
        return 1;  // no background of its own: the page draws everything
      case WM_CLOSE:
        self->destroyWindow();
        return 0;
      case WM_DESTROY:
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
    if (options_.alwaysOnTop) exStyle |= WS_EX_TOPMOST;
    if (options_.translucentWindow) exStyle |= WS_EX_NOREDIRECTIONBITMAP;
    // A frameless window keeps the sizing frame in its style, so that the
    // system's resize works from the page's edges, but no frame on screen:
    // WM_NCCALCSIZE gives the whole window to the client area.
    DWORD style = (options_.frameless ? WS_POPUP | WS_THICKFRAME : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
    HWND hwnd = CreateWindowExW(exStyle, kClassName, widen(options_.title).c_str(), style, 0, 0, options_.width,
                                options_.height, nullptr, nullptr, instance, this);
    if (!hwnd) return "failed to create the window";
    hwnd_ = hwnd;
    applyDecorations(hwnd, options_);

    // Size in device-independent pixels, scaled to the window's DPI; hidden
    // and centred on the work area of its monitor.
    UINT dpi = dpiOf(hwnd);
    RECT frame{0, 0, MulDiv(options_.width, static_cast<int>(dpi), 96), MulDiv(options_.height, static_cast<int>(dpi), 96)};
    if (!options_.frameless) AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT work = workAreaOf(hwnd);
    SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return std::nullopt;
  }

  bool post(std::function<void()> task) { return queue_.post(std::move(task)); }

  void destroyWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }

  ScreenList listScreens() {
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

  bool dispatchAccelerator(std::uint32_t vk, bool repeat) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    for (const auto& accelerator : accelerators_) {
      if (fires(accelerator.keys, vk, ctrl, shift, alt, repeat)) {
        accelerator.action();
        return true;
      }
    }
    // A repeat of an accelerator's key combination is swallowed as well.
    for (const auto& accelerator : accelerators_) {
      if (fires(accelerator.keys, vk, ctrl, shift, alt, false)) return true;
    }
    return false;
  }

  void onLoadCompleted() {
    if (!hwnd_) return;
    if (!shown_) {
      shown_ = true;
      ShowWindow(hwnd_, SW_SHOW);
    }
    std::thread([self = shared_from_this(), started = startupDone_] {
      started.wait();
      if (self->onDomReady_) self->onDomReady_(*self);
    }).detach();
  }

  void onProcessFailed(WebView::Handlers::Failure failure) {
    if (failure == WebView::Handlers::Failure::BrowserExited) {
      MessageBoxW(hwnd_, L"The WebView2 process crashed and the application needs to be restarted.", L"Error",
                  MB_OK | MB_ICONERROR);
      ExitProcess(static_cast<UINT>(-1));
    }
    // A renderer that ended or hangs: the window at least becomes visible.
    if (hwnd_ && !shown_) {
      shown_ = true;
      ShowWindow(hwnd_, SW_SHOW);
    }
  }

  void onPageMessage(const std::string& text) {
    bridge::Message message = bridge::parse(text);
    std::visit(Overloaded{
                   [this](const bridge::Call& call) {
                     std::weak_ptr<Win32Context> weak = weak_from_this();
                     methods_.call(call, [weak](std::string script) {
                       if (auto self = weak.lock()) self->runScript(std::move(script));
                     });
                   },
                   [this](const bridge::Quit&) { destroyWindow(); },
                   [this](const bridge::Drag&) { startSystemMove(HTCAPTION); },
                   [this](const bridge::Resize& resize) { startSystemMove(edgeHitTest(resize.edge)); },
                   [this](const bridge::Invalid& invalid) {
                     if (invalid.id && webView_) webView_->executeScript(bridge::rejectScript(*invalid.id, invalid.error));
                   },
               },
               message);
  }

  // The system's own move (HTCAPTION) or resize (an edge) of the window.
  void startSystemMove(LRESULT hit) {
    if (!hwnd_ || hit == HTNOWHERE) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ReleaseCapture();
    SendMessageW(hwnd_, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(cursor.x, cursor.y));
  }

  const Options& options_;
  bridge::MethodBridge methods_;
  std::function<void(Context&)> onDomReady_;
  DWORD uiThread_;
  std::vector<MenuAccelerator> accelerators_;
  HWND hwnd_ = nullptr;  // UI thread only
  bool shown_ = false;
  UiQueue queue_;
  std::unique_ptr<WebView> webView_;
  std::shared_future<void> startupDone_;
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
  // The context stays valid until the process ends: the host keeps a plain
  // pointer to it, and its listener may still emit after the run returned.
  // Never destroyed, so not even at exit while a detached task still runs.
  static std::mutex& keptLock = *new std::mutex;
  static auto& kept = *new std::vector<std::shared_ptr<Win32Context>>;
  auto context = std::make_shared<Win32Context>(options);
  {
    std::lock_guard guard(keptLock);
    kept.push_back(context);
  }
  return context->run(config);
}

}  // namespace win32

Error run(const Options& options) { return win32::run(options, {}); }

}  // namespace shell
