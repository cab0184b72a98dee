// The tray icon on Windows: an icon in the notification area
// (Shell_NotifyIconW) with a popup menu. What the menu holds and does is
// host/tray.hpp's; this is only the icon's plumbing:
//  - added when the window exists, again after Explorer announces a new
//    taskbar ("TaskbarCreated", Explorer restarted), removed when the window
//    goes (the program's exit);
//  - a primary click (or Enter on the focused icon) shows the window and
//    brings it to the front; a secondary click (or the menu key) opens the
//    menu at the pointer, built anew each time so that the toggle says what
//    it does now; the window is made the foreground window before
//    TrackPopupMenu and is sent a message after it, as the documentation of
//    TrackPopupMenu asks, so that the menu closes when the user clicks
//    elsewhere.
// The owner window passes its messages to handle(). UI thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "host/tray.hpp"

namespace shell::win32 {

class Win32Tray {
 public:
  // The icon's messages come to `owner` as `callbackMessage`. `menu`
  // outlives the tray.
  Win32Tray(HWND owner, UINT callbackMessage, HICON icon, std::wstring tooltip, TrayMenu& menu);
  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  // Adds the icon (false when the shell has no notification area now: a
  // later "TaskbarCreated" adds it).
  bool add();
  void remove();
  // One of the owner window's messages: true when it was the tray's.
  bool handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  NOTIFYICONDATAW data() const;
  void openMenu();

  HWND owner_;
  UINT callbackMessage_;
  UINT taskbarCreated_;
  HICON icon_;
  std::wstring tooltip_;
  TrayMenu& menu_;
  bool added_ = false;
};

}  // namespace shell::win32
