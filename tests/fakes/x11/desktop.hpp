// Test aids for the X11 listener: plain Xlib windows on the test's X server
// ($DISPLAY), xdotool, and a recorder for the listener's callbacks. Xlib stays
// inside desktop.cpp so that its macros (None, Bool, ...) keep out of the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/keyboard.hpp"
#include "linux/x11/keyboard_x11.hpp"

namespace x11test {

// One connection to the test's display and the windows made through it; the
// windows go when the desktop does.
class Desktop {
 public:
  // Nothing when $DISPLAY names no reachable server.
  static std::unique_ptr<Desktop> open();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  enum class TitleKind { NetWmName, WmNameOnly };
  // A mapped top-level window (or a child of `parent`) at x, y of size w x h,
  // titled `title`; returns once the window is viewable (and, for top-level
  // windows under a window manager, managed).
  XWindow createWindow(const std::string& title, int x, int y, int width, int height, XWindow parent = 0,
                       TitleKind kind = TitleKind::NetWmName);
  // Created like createWindow but never mapped.
  XWindow createUnmappedWindow(const std::string& title);
  // A mapped window that no window manager takes on (override-redirect).
  XWindow createUnmanagedWindow(const std::string& title);
  void setTitle(XWindow window, const std::string& title);
  void destroyWindow(XWindow window);
  // The atom names in the window's _NET_WM_STATE.
  std::vector<std::string> netWmState(XWindow window);
  void setNetWmState(XWindow window, const std::vector<std::string>& states);
  bool hasExtension(const std::string& name);
  bool windowManagerRunning();
  // The keyboard: lock XKB group `group` (a layout of several), or press and
  // release the key with X keycode `keycode` (XTEST), as a switch of layout
  // and a key would; both wait until the server has them.
  void lockGroup(unsigned group);
  void tapKeycode(unsigned keycode);

 private:
  explicit Desktop(Display* display) : display_(display) {}
  Display* display_;
  std::vector<XWindow> windows_;
};

// Runs `xdotool <args>` on $DISPLAY; true when it succeeded.
bool xdotool(const std::string& args);
// Runs `setxkbmap <args>` on $DISPLAY (a new keymap); true when it succeeded.
bool setxkbmap(const std::string& args);

// Collects what a listener reports: key names, and "<click>" for a click.
class Recorder {
 public:
  static constexpr const char* kClick = "<click>";
  KeyCallback keys();
  MouseCallback clicks();
  // Waits until `sentinel` arrives, then returns what came before it (and
  // forgets it all); nothing when it does not arrive in time.
  std::optional<std::vector<std::string>> until(const std::string& sentinel,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::vector<std::string> all();

 private:
  void add(std::string event);
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> events_;
};

}  // namespace x11test
