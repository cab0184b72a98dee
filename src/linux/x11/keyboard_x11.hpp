// The Linux (X11) global input listener and taskbar hiding.
//
// Implements, in keyboard_x11.cpp:
//  - X11KeyboardManager: key presses and left-button presses of the whole
//    desktop through the RECORD extension (libXtst), on a listener thread of
//    its own, reported through the callbacks given to Start;
//  - the outside test of a click (globalClickIsOutsideApp);
//  - taskbar hiding through the EWMH _NET_WM_STATE_SKIP_TASKBAR state.
//
// Like the evdev listener it drops what it hears while its privacy gate says
// no (the login session inactive or locked, logind_gate.hpp), and also while
// the X screen saver is on (screen_saver.hpp): nothing is queued for later.
// Only X11 programs are heard.
//
// Every function here opens its own display connection or takes one made by
// openDisplay() (display.hpp); nothing shares a connection with the GUI
// toolkit. Xlib stays out of this header, so test code that includes it
// keeps names such as None and Bool free.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/keyboard.hpp"
#include "linux/input/key_positions.hpp"  // vkCodeForEvdev
#include "core/taskbar.hpp"
#include "display.hpp"
#include "window_tree.hpp"

struct X11Settings {
  std::function<bool()> inputAllowed;  // the privacy gate; empty: always
};

class X11KeyboardManager final : public KeyboardManager {
 public:
  explicit X11KeyboardManager(X11Settings settings = {}) : settings_(std::move(settings)) {}
  X11KeyboardManager(const X11KeyboardManager&) = delete;
  X11KeyboardManager& operator=(const X11KeyboardManager&) = delete;
  // Ends a listener that is still running, without printing.
  ~X11KeyboardManager() override;

  Error Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) override;
  Error Stop() override;

  // True from the start of Start until Stop.
  bool running() const;

  struct Session;  // one started listener: its thread, connections and callbacks

 private:
  X11Settings settings_;
  mutable std::mutex lock_;
  shell::Context* ctx_ = nullptr;
  bool running_ = false;
  std::shared_ptr<Session> session_;
};

// True when the root point (x, y) lies outside the program's own window
// titled "Pocorin" (window_tree.hpp's findOwnWindowByTitle, afresh), including
// when there is none or no window lies there.
bool globalClickIsOutsideApp(Display* display, int x, int y);

// One attempt: asks for the skip-taskbar and skip-pager states on the
// program's own window titled `title` (never another client's); prints "[Linux] Window not found, retrying..." when there
// is none, else "[Linux] Window hidden from taskbar".
void hideWindowFromTaskbar(Display* display, const std::string& title);

// True when the program's own window is titled `title` and its _NET_WM_STATE holds
// _NET_WM_STATE_SKIP_TASKBAR.
bool isWindowHiddenFromTaskbar(Display* display, const std::string& title);

// The taskbar-hiding task (taskbar.hpp's loop), run on the calling thread: attempts until the
// window is confirmed hidden, then prints "[Linux] Successfully hidden from
// taskbar"; after the last failed attempt "[Linux] Failed to hide from
// taskbar after retries".
void hideFromTaskbarTask(const std::string& title, TaskbarRetry retry = {});
// The same on a thread of its own, started at once (taskbar.hpp's startTaskbarTask).
void startX11TaskbarHiding(std::string title, TaskbarRetry retry = {});
