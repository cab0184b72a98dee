// The tray icon on Windows; see tray_win32.hpp.
#include "tray_win32.hpp"

#include <algorithm>
#include <cwchar>

#include "windows/win32/wide.hpp"

namespace shell::win32 {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kFirstCommand = 1;  // a menu item's id: its command + 1 (0 is "nothing chosen")
// Notification messages of NOTIFYICON_VERSION_4 (shellapi.h; the documented
// values): the icon chosen with the mouse, or with the keyboard.
constexpr UINT kSelect = WM_USER + 0;     // NIN_SELECT
constexpr UINT kKeySelect = WM_USER + 1;  // NIN_KEYSELECT

}  // namespace

Win32Tray::Win32Tray(HWND owner, UINT callbackMessage, HICON icon, std::wstring tooltip, TrayMenu& menu)
    : owner_(owner),
      callbackMessage_(callbackMessage),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")),
      icon_(icon),
      tooltip_(std::move(tooltip)),
      menu_(menu) {}

NOTIFYICONDATAW Win32Tray::data() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = callbackMessage_;
  data.hIcon = icon_;
  const std::size_t length = std::min(tooltip_.size(), std::size(data.szTip) - 1);
  std::wmemcpy(data.szTip, tooltip_.c_str(), length);
  data.szTip[length] = L'\0';
  return data;
}

bool Win32Tray::add() {
  NOTIFYICONDATAW icon = data();
  added_ = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
  if (added_) {
    icon.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &icon);
  }
  return added_;
}

void Win32Tray::remove() {
  if (!added_) return;
  NOTIFYICONDATAW icon = data();
  Shell_NotifyIconW(NIM_DELETE, &icon);
  added_ = false;
}

bool Win32Tray::handle(UINT message, WPARAM, LPARAM lParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    // A new taskbar knows no icon: this one is added anew.
    added_ = false;
    add();
    return true;
  }
  if (message != callbackMessage_) return false;
  // Version 4 puts the event in the low word (the icon's id in the high
  // word); earlier versions put the mouse message there alone.
  switch (LOWORD(lParam)) {
    case kSelect:
    case kKeySelect:
    case WM_LBUTTONUP:
      menu_.clicked();
      break;
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      openMenu();
      break;
    default:
      break;
  }
  return true;
}

void Win32Tray::openMenu() {
  HMENU popup = CreatePopupMenu();
  if (!popup) return;
  for (const TrayEntry& entry : menu_.entries()) {
    if (entry.command == TrayCommand::Close) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING, kFirstCommand + static_cast<UINT>(entry.command),
                ::win32::widen(entry.label).c_str());
  }
  POINT at{};
  GetCursorPos(&at);
  // Without the foreground the menu would stay open after a click elsewhere;
  // the message after it lets the menu's loop end cleanly (TrackPopupMenu's
  // documentation, Remarks).
  SetForegroundWindow(owner_);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN;
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup, flags, at.x, at.y, 0, owner_, nullptr));
  PostMessageW(owner_, WM_NULL, 0, 0);
  DestroyMenu(popup);
  if (chosen >= kFirstCommand && chosen <= kFirstCommand + static_cast<UINT>(TrayCommand::Close)) {
    menu_.choose(static_cast<TrayCommand>(chosen - kFirstCommand));
  }
}

}  // namespace shell::win32
