// The tray icon's menu and what its items do, the same on every platform
// (the words are the options' labels):
//   show / hide  a toggle: hides the shown window, or shows the hidden one
//                (back on a screen, in front of the others);
//   About        the page's own About dialog, the window shown first;
//   Close        the same path as the page's Close (App's QuitApp: the
//                listener stopped, then the shell quits).
// A primary click on the icon shows the window, on a screen, in front.
// Each backend brings only the icon (linux/gtk/tray_gtk.*,
// windows/session/tray_win32.*): it lists entries() in its menu, relabels the toggle
// when the window is shown or hidden, and calls choose() and clicked() on
// the UI thread.
#pragma once

#include <string>
#include <vector>

#include "core/shell.hpp"

namespace shell {

class PageBackend;

enum class TrayCommand { ShowHide, About, Close };

struct TrayEntry {
  TrayCommand command;
  std::string label;
};

class TrayMenu {
 public:
  // The tray's options and the start spot are `options`'. Both outlive the menu.
  TrayMenu(const Options& options, PageBackend& backend);

  // The items in order; the toggle's label says what it will do now.
  std::vector<TrayEntry> entries() const;
  void choose(TrayCommand command);
  void clicked();

 private:
  void bringBack();

  const Options& options_;
  PageBackend& backend_;
};

}  // namespace shell
