// What a notification of the tray icon asks for, decoded from its callback
// message's wParam and lParam. Platform-neutral (plain integers), so that the
// rule is tested everywhere; tray_win32.cpp acts on it.
//
// The icon is set to NOTIFYICON_VERSION_4. Then a click brings two callback
// messages, as Explorer sends them: a left click WM_LBUTTONUP and then
// NIN_SELECT, a right click WM_RBUTTONUP and then WM_CONTEXTMENU; Enter on the
// focused icon NIN_KEYSELECT, the menu key WM_CONTEXTMENU (the vendor's
// NOTIFYICONDATA and Shell_NotifyIcon documentation; Wine's notification area
// sends the same pairs). Only NIN_SELECT, NIN_KEYSELECT and WM_CONTEXTMENU
// act, so that a click acts once (microsoft/terminal's WindowEmperor does the
// same for its TrayIcon class). With version 4 the low word of lParam is the
// event (the icon's id is in the high word) and wParam holds the point the
// event happened at, in screen coordinates: x in its low word and y in its
// high word, each a signed 16-bit value (GET_X_LPARAM / GET_Y_LPARAM of
// wParam; negative left of or above the primary screen).
#pragma once

#include <cstdint>

namespace shell::win32 {

// The documented values (winuser.h, shellapi.h).
inline constexpr std::uint32_t kTrayContextMenu = 0x007B;  // WM_CONTEXTMENU
inline constexpr std::uint32_t kTraySelect = 0x0400;       // NIN_SELECT (WM_USER + 0)
inline constexpr std::uint32_t kTrayKeySelect = 0x0401;    // NIN_KEYSELECT (WM_USER + 1)

struct TrayNotification {
  enum class Action { None, Activate, Menu };
  Action action = Action::None;
  // Where the menu opens (Menu only).
  int x = 0;
  int y = 0;
};

inline TrayNotification decodeTrayNotification(std::uintptr_t wParam, std::intptr_t lParam) {
  using Action = TrayNotification::Action;
  const auto event = static_cast<std::uint32_t>(static_cast<std::uintptr_t>(lParam) & 0xFFFF);
  switch (event) {
    case kTraySelect:
    case kTrayKeySelect:
      return {Action::Activate, 0, 0};
    case kTrayContextMenu:
      return {Action::Menu, static_cast<std::int16_t>(wParam & 0xFFFF),
              static_cast<std::int16_t>((wParam >> 16) & 0xFFFF)};
    default:  // WM_LBUTTONUP, WM_RBUTTONUP, moves, NIN_POPUPOPEN, balloons...
      return {};
  }
}

}  // namespace shell::win32
