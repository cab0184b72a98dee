// The tray icon on Windows; see tray_win32.hpp.
#include "tray_win32.hpp"

#include <algorithm>
#include <cwchar>

#include "core/diag.hpp"
#include "tray_notification.hpp"
#include "windows/win32/wide.hpp"

namespace shell::win32 {
namespace {

constexpr wchar_t kClassName[] = L"PocorinTrayWindow";
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr UINT kFirstCommand = 1;  // a menu item's id: its command + 1 (0 is "nothing chosen")
// A failed add is tried again a few times (a notification area that is
// still starting, or busy: the advice of the Shell_NotifyIcon threads of
// the platform's newsgroups is to wait and try again).
constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 2000;
constexpr int kMaxRetries = 5;

}  // namespace

Win32Tray::Win32Tray(HICON icon, std::wstring tooltip, TrayMenu& menu)
    : taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")), icon_(icon), tooltip_(std::move(tooltip)), menu_(menu) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  // Top-level (a message-only window never hears the "TaskbarCreated"
  // broadcast), never shown, and no taskbar button if it ever were.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
}

Win32Tray::~Win32Tray() {
  remove();
  if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK Win32Tray::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->window_ == hwnd) {
    try {
      if (self->handle(message, wParam, lParam)) return 0;
    } catch (...) {
      diag::failed("handling the tray icon");
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

NOTIFYICONDATAW Win32Tray::data() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  const std::size_t length = std::min(tooltip_.size(), std::size(data.szTip) - 1);
  std::wmemcpy(data.szTip, tooltip_.c_str(), length);
  data.szTip[length] = L'\0';
  return data;
}

bool Win32Tray::add() {
  if (!window_) return false;
  KillTimer(window_, kRetryTimer);
  NOTIFYICONDATAW icon = data();
  asked_ = true;
  // An add that timed out may have added the icon after all: then it is
  // there to be modified.
  bool added = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
  if (added) {
    retries_ = 0;
    // Asked for after every add: the version is not kept (Shell_NotifyIcon's
    // documentation, NIM_SETVERSION).
    icon.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &icon);
  } else if (retries_ < kMaxRetries) {
    ++retries_;
    SetTimer(window_, kRetryTimer, kRetryMs, nullptr);
  }
  return added;
}

void Win32Tray::remove() {
  if (!window_) return;
  KillTimer(window_, kRetryTimer);
  if (!asked_) return;
  NOTIFYICONDATAW icon = data();
  Shell_NotifyIconW(NIM_DELETE, &icon);
  asked_ = false;
}

bool Win32Tray::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    // A new taskbar knows no icon: this one is added anew.
    retries_ = 0;
    add();
    return true;
  }
  if (message == WM_TIMER && wParam == kRetryTimer) {
    add();
    return true;
  }
  if (message != kCallbackMessage) return false;
  const TrayNotification notification = decodeTrayNotification(wParam, lParam);
  switch (notification.action) {
    case TrayNotification::Action::Activate:
      menu_.clicked();
      break;
    case TrayNotification::Action::Menu:
      openMenu(notification.x, notification.y);
      break;
    case TrayNotification::Action::None:
      break;
  }
  return true;
}

void Win32Tray::openMenu(int x, int y) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return;
  for (const TrayEntry& entry : menu_.entries()) {
    if (entry.command == TrayCommand::Close) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, kFirstCommand + static_cast<UINT>(entry.command),
                ::win32::widen(entry.label).c_str());
  }
  // Without the foreground the menu would stay open after a click elsewhere;
  // the message after it lets the menu's loop end cleanly (TrackPopupMenu's
  // documentation, Remarks). The tray's own window takes the foreground, so
  // that the kitten's window keeps its place and the program in use keeps
  // the keyboard once the menu has closed.
  SetForegroundWindow(window_);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup, flags, x, y, 0, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(popup);
  if (chosen >= kFirstCommand && chosen <= kFirstCommand + static_cast<UINT>(TrayCommand::Close)) {
    menu_.choose(static_cast<TrayCommand>(chosen - kFirstCommand));
  }
}

}  // namespace shell::win32
