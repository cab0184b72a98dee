// A test program, not the product: Pocorin's real Windows shell, global input
// listener and App, with the stand-in web view in place of WebView2. It
// prints what reaches the page (event names and arguments) to its own
// standard output, so that tests/system/wine/run can type and click under Wine and
// read the result. It also opens a second window, "Outside", to type into and
// click on, with two EDIT controls (a normal one, and one with ES_PASSWORD),
// and takes commands on standard input:
//   stop    stops the listener (App's current one)
//   style   prints the Pocorin window's taskbar-relevant styles
//   rect    prints the Pocorin window's rectangle and its monitor's work area
//   focus   brings the Pocorin window to the foreground
//   close   sends WM_CLOSE to the Pocorin window
//   post JSON  has the stand-in page post JSON to the host (a bridge message)
//   crash   has the stand-in web view report that its browser process ended
//   edit normal|secret|none  gives that EDIT of "Outside" the focus (none: the window itself)
//   length  prints how many characters the two EDITs hold (never what they hold)
//   session CODE  sends the session watch's window WM_WTSSESSION_CHANGE with CODE
//                 (7 lock, 8 unlock, 1 console connect, 2 console disconnect)
//   untray  takes the tray icon away (as a restarted Explorer has none),
//           then tells every window "TaskbarCreated"
//   retray  tells every window "TaskbarCreated" while the icon is still there,
//           so that the tray's add is refused (the icon exists)
//   away X Y          moves the Pocorin window to X, Y (the virtual screen's pixels)
//   displaychange     sends it WM_DISPLAYCHANGE, as the system does after a change of the displays
//   dpichanged DPI X Y W H  sends it WM_DPICHANGED with DPI and that suggested rectangle
//   menu              prints the open popup menu's items ("probe: menu A|B|-|C", or "none")
//   pick N            prints the screen point at the middle of its Nth item ("probe: pick X Y")
//   menus             prints how many popup menus the program has opened so far ("probe: menus N")
//   foreground        prints whether the Pocorin window is the foreground window ("probe: foreground 0|1")
// It also prints the scripts run in the page other than events and answers
// ("probe: script ...").
//
// Run as "wine_probe.exe namesake" it is another program instead: one plain
// window titled "Pocorin" (as an Explorer window on the install folder would
// be), which prints "namesake: ready X Y W H" and answers "style" with
// "namesake: style toolwindow=0|1 appwindow=0|1"; "raise" puts it above
// every other window ("namesake: raised first" when a lookup by title now
// finds it before the kitten's); "quit" ends it.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "core/app.hpp"
#include "core/diag.hpp"
#include "windows/input/keyboard_win32.hpp"
#include "windows/session/session_lock_win32.hpp"
#include "windows/shell/shell_win32.hpp"
#include "fakes/webview_stub.hpp"

using namespace pocorin;

namespace {

constexpr wchar_t kOutsideClass[] = L"PocorinProbeOutside";
constexpr UINT kFocusEdit = WM_APP + 1;  // wParam: 0 the window, 1 the normal EDIT, 2 the password EDIT
HWND edits[3] = {};

// The stand-in page; set on the UI thread when the shell makes it.
windows::webview2::StubWebView* page = nullptr;
// A script that the probe runs through the shell to reach the UI thread:
// what follows is posted by the page.
constexpr std::string_view kPostMarker = "//probe-post ";
constexpr std::string_view kCrashMarker = "//probe-crash";

// "window.__pocorinReceive({...});" -> "event key:pressed [\"a\"]",
// "resolve 1 \"Hello\"", "reject 2 \"no such method\"".
void reportScript(const std::string& script) {
  if (script.rfind(kPostMarker, 0) == 0) {
    if (page) page->postFromPage(script.substr(kPostMarker.size()));
    return;
  }
  if (script == kCrashMarker) {
    if (page) page->failProcess(windows::webview2::WebView::Handlers::Failure::BrowserExited);
    return;
  }
  constexpr std::string_view prefix = "window.__pocorinReceive(";
  if (script.rfind(prefix, 0) != 0) core::printLine("probe: script " + script);
  if (script.rfind(prefix, 0) != 0 || script.size() < prefix.size() + 2) return;
  auto message = nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2), nullptr, false);
  if (message.is_discarded()) return;
  std::string type = message.value("type", "");
  if (type == "event") core::printLine("event " + message.value("name", "") + " " + message["args"].dump());
  if (type == "resolve") core::printLine("resolve " + message["id"].dump() + " " + message["value"].dump());
  if (type == "reject") core::printLine("reject " + message["id"].dump() + " " + message["error"].dump());
}

LRESULT CALLBACK outsideProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == kFocusEdit && wParam < 3) {
    SetFocus(edits[wParam]);
    core::printLine("probe: edit focused " + std::to_string(GetFocus() == edits[wParam]));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::string narrow(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The open popup menu's items, read from the menu window's menu: "A|B|-|C",
// "none" without one.
// Popup menus opened on the UI thread: each one's window is created anew.
std::atomic<int> menusOpened{0};
LRESULT CALLBACK watchWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    wchar_t name[16] = {};
    if (GetClassNameW(reinterpret_cast<HWND>(wParam), name, 16) && std::wstring(name) == L"#32768") ++menusOpened;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HMENU openMenu(HWND& hwnd) {
  constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
  hwnd = FindWindowW(L"#32768", nullptr);
  return hwnd && IsWindowVisible(hwnd) ? reinterpret_cast<HMENU>(SendMessageW(hwnd, kGetMenu, 0, 0)) : nullptr;
}

std::string openMenuItems() {
  HWND hwnd = nullptr;
  HMENU menu = openMenu(hwnd);
  if (!menu) return "none";
  std::string items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (i) items += '|';
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
      items += '-';
      continue;
    }
    wchar_t label[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), label, 63, MF_BYPOSITION);
    items += narrow(label);
  }
  return items;
}

// A plain, decorated window on a thread of its own: "somewhere else" on the desktop.
void runOutsideWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = outsideProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kOutsideClass;
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(0, kOutsideClass, L"Outside", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 260,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) core::printLine("probe: no outside window");
  edits[0] = hwnd;
  edits[1] = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, hwnd,
                             nullptr, instance, nullptr);
  edits[2] = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 10, 50,
                             200, 24, hwnd, nullptr, instance, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void serveCommands(core::App& app) {
  std::string command;
  while (std::getline(std::cin, command)) {
    if (!command.empty() && command.back() == '\r') command.pop_back();
    HWND window = windows::input::findOwnWindow(L"Pocorin");  // never the namesake's
    if (command == "stop") {
      auto manager = app.keyboardManager();
      core::printLine("probe: stop " + core::errorText(manager ? manager->Stop() : core::Error("no listener")));
    } else if (command == "style") {
      LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
      LONG style = GetWindowLongW(window, GWL_STYLE);
      core::printLine("probe: style toolwindow=" + std::to_string((exStyle & WS_EX_TOOLWINDOW) != 0) +
                 " appwindow=" + std::to_string((exStyle & WS_EX_APPWINDOW) != 0) +
                 " topmost=" + std::to_string((exStyle & WS_EX_TOPMOST) != 0) +
                 " popup=" + std::to_string((style & WS_POPUP) != 0) +
                 " caption=" + std::to_string((style & WS_CAPTION) == WS_CAPTION) +
                 " visible=" + std::to_string(IsWindowVisible(window) != 0));
    } else if (command == "rect") {
      RECT rect{};
      GetWindowRect(window, &rect);
      MONITORINFO info{};
      info.cbSize = sizeof info;
      GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
      core::printLine("probe: rect " + std::to_string(rect.left - info.rcWork.left) + " " +
                 std::to_string(rect.top - info.rcWork.top) + " " + std::to_string(rect.right - rect.left) + " " +
                 std::to_string(rect.bottom - rect.top) + " work " +
                 std::to_string(info.rcWork.right - info.rcWork.left) + " " +
                 std::to_string(info.rcWork.bottom - info.rcWork.top));
    } else if (command == "focus") {
      core::printLine("probe: focus " + std::to_string(SetForegroundWindow(window) != 0));
    } else if (command == "close") {
      PostMessageW(window, WM_CLOSE, 0, 0);
    } else if (command.rfind("edit ", 0) == 0) {
      const std::string which = command.substr(5);
      WPARAM index = which == "normal" ? 1 : which == "secret" ? 2 : 0;
      PostMessageW(FindWindowW(kOutsideClass, nullptr), kFocusEdit, index, 0);
    } else if (command == "length") {
      core::printLine("probe: length " + std::to_string(GetWindowTextLengthW(edits[1]) + GetWindowTextLengthW(edits[2])));
    } else if (command.rfind("session ", 0) == 0) {
      HWND watch = FindWindowExW(HWND_MESSAGE, nullptr, windows::session::kSessionWatchClass, nullptr);
      SendMessageW(watch, WM_WTSSESSION_CHANGE, std::stoul(command.substr(8)), 0);
      core::printLine("probe: session " + command.substr(8) + " " + std::to_string(watch != nullptr));
    } else if (command == "untray") {
      NOTIFYICONDATAW icon{};
      icon.cbSize = sizeof icon;
      icon.hWnd = FindWindowW(L"PocorinTrayWindow", nullptr);  // the tray's own window
      icon.uID = 1;
      core::printLine("probe: untray " + std::to_string(Shell_NotifyIconW(NIM_DELETE, &icon) != 0));
      PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    } else if (command == "retray") {
      PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
      core::printLine("probe: retray");
    } else if (command.rfind("away ", 0) == 0) {
      int x = 0, y = 0;
      std::sscanf(command.c_str(), "away %d %d", &x, &y);
      SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (command == "displaychange") {
      SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    } else if (command.rfind("dpichanged ", 0) == 0) {
      int dpi = 96, x = 0, y = 0, width = 0, height = 0;
      std::sscanf(command.c_str(), "dpichanged %d %d %d %d %d", &dpi, &x, &y, &width, &height);
      RECT suggested{x, y, x + width, y + height};
      SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    } else if (command.rfind("pick ", 0) == 0) {
      HWND hwnd = nullptr;
      HMENU menu = openMenu(hwnd);
      RECT item{};
      const int position = std::atoi(command.c_str() + 5) - 1;
      if (menu && GetMenuItemRect(hwnd, menu, static_cast<UINT>(position), &item)) {
        core::printLine("probe: pick " + std::to_string((item.left + item.right) / 2) + " " +
                   std::to_string((item.top + item.bottom) / 2));
      } else {
        core::printLine("probe: pick none");
      }
    } else if (command == "menus") {
      core::printLine("probe: menus " + std::to_string(menusOpened.load()));
    } else if (command == "foreground") {
      core::printLine("probe: foreground " + std::to_string(GetForegroundWindow() == window));
    } else if (command == "menu") {
      core::printLine("probe: menu " + openMenuItems());
    } else if (command == "crash") {
      if (auto* ctx = app.ctx()) ctx->runScript(std::string(kCrashMarker));
    } else if (command.rfind("post ", 0) == 0) {
      if (auto* ctx = app.ctx()) ctx->runScript(std::string(kPostMarker) + command.substr(5));
    } else if (command == "screens") {
      auto* ctx = app.ctx();
      auto list = ctx ? ctx->screens() : core::ScreenList{{}, "no context"};
      std::string text = "probe: screens " + core::errorText(list.error);
      for (const auto& screen : list.screens) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on one long sum here.
        text += ' ';
        text += std::to_string(screen.width);
        text += 'x';
        text += std::to_string(screen.height);
        if (screen.isPrimary) text += 'P';
        if (screen.isCurrent) text += 'C';
      }
      core::printLine(text);
    }
  }
}

// Another program's window titled "Pocorin".
int runNamesake() {
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone, as the shell's do
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"PocorinProbeNamesake";
  RegisterClassW(&windowClass);
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, windowClass.lpszClassName, L"Pocorin", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              940, 480, 300, 260, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    core::printLine("namesake: no window");
    return 1;
  }
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  core::printLine("namesake: ready " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
             std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top));
  std::thread([hwnd] {
    std::string command;
    while (std::getline(std::cin, command)) {
      if (!command.empty() && command.back() == '\r') command.pop_back();
      if (command == "style") {
        LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
        core::printLine("namesake: style toolwindow=" + std::to_string((exStyle & WS_EX_TOOLWINDOW) != 0) +
                   " appwindow=" + std::to_string((exStyle & WS_EX_APPWINDOW) != 0));
      } else if (command == "raise") {
        // Topmost, above the kitten: the first window FindWindowW(nullptr, "Pocorin") gives.
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        core::printLine(std::string("namesake: raised ") +
                   (FindWindowW(nullptr, L"Pocorin") == hwnd ? "first" : "not first"));
      } else if (command == "quit") {
        break;
      }
    }
    std::fflush(nullptr);
    ExitProcess(0);
  }).detach();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "namesake") return runNamesake();
  static core::App app;
  core::Options options = app.shellOptions();
  auto& menuQuit = options.menu.at(0).submenu.at(0).action;
  menuQuit = [quit = menuQuit] {
    core::printLine("probe: menu quit");
    quit();
  };
  options.onDomReady = [](core::Context& ctx) {
    core::printLine("probe: ready");
    app.domReady(ctx);
  };

  SetWindowsHookExW(WH_CBT, watchWindows, nullptr, GetCurrentThreadId());  // the UI thread's windows
  std::thread(runOutsideWindow).detach();
  std::thread(serveCommands, std::ref(app)).detach();

  windows::shell::RunConfig config;
  config.checkRuntime = false;  // the stand-in web view needs no runtime
  config.webView = windows::webview2::stubWebViewFactory(true, reportScript, [](windows::webview2::StubWebView& view) { page = &view; });
  core::Error error = windows::shell::run(options, config);
  core::printLine("probe: run returned " + core::errorText(error));

  std::fflush(nullptr);
  ExitProcess(0);  // the command and outside threads are still waiting
}
