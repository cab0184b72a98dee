// The tray icon on Windows: an icon in the notification area
// (Shell_NotifyIconW) with a popup menu. What the menu holds and does is
// host/tray.hpp's; this is only the icon's plumbing:
//  - a hidden window of the tray's own receives the icon's notifications and
//    Explorer's "TaskbarCreated", and owns the menu: the kitten's window is
//    never brought to the foreground for it (microsoft/terminal's
//    TrayIcon class keeps a hidden window for this);
//  - added when the shell's window exists, again after Explorer announces a
//    new taskbar (Explorer restarted); removed on every way out of the
//    program (remove() is called before the process ends, whatever ends it);
//  - NOTIFYICON_VERSION_4: a left click (or Enter on the focused icon) shows
//    the window and brings it to the front, a right click (or the menu key)
//    opens the menu at the point the notification gives, built anew each
//    time so that the toggle says what it does now (tray_notification.hpp:
//    one action per click, though each click brings two messages). The
//    tray's window is made the foreground window before TrackPopupMenu and
//    is posted a message after it, as TrackPopupMenu's documentation asks,
//    so that the menu closes when the user clicks elsewhere.
// UI thread only.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "host/tray.hpp"

namespace shell::win32 {

class Win32Tray {
 public:
  // `menu` outlives the tray.
  Win32Tray(HICON icon, std::wstring tooltip, TrayMenu& menu);
  ~Win32Tray();
  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  // Adds the icon (false when the shell has no notification area now: a
  // later "TaskbarCreated" adds it, and a failed add is tried again).
  bool add();
  // Takes the icon away. Always asks the notification area, even after an
  // add that reported failure: Shell_NotifyIcon waits only a few seconds for
  // a busy Explorer and then reports failure, while Explorer may still add
  // the icon, which would stay behind the program as a ghost.
  void remove();

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool handle(UINT message, WPARAM wParam, LPARAM lParam);
  NOTIFYICONDATAW data() const;
  void openMenu(int x, int y);

  HWND window_ = nullptr;
  UINT taskbarCreated_;
  HICON icon_;
  std::wstring tooltip_;
  TrayMenu& menu_;
  // The icon may be in the notification area (an add was asked for since the
  // last removal, whatever it answered).
  bool asked_ = false;
  int retries_ = 0;
};

}  // namespace shell::win32
