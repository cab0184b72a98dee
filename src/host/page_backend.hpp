// What the page host needs of a backend (linux/gtk/, windows/): the few
// primitives of its window, loop and web view. The backend owns those and
// implements this; the page host (page_host.hpp), the tray's menu (tray.hpp)
// and keeping the window on a screen (on_screen.hpp) call it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "edge.hpp"
#include "on_screen.hpp"
#include "core/shell.hpp"

namespace shell {

class PageBackend {
 public:
  using Clock = std::chrono::system_clock;

  virtual ~PageBackend() = default;

  // Any thread: queues `work` for the UI thread, in order; false (and the
  // work dropped) once the loop is over.
  virtual bool post(std::function<void()> work) = 0;

  // The rest on the UI thread.
  // Runs `script` in the page as it stands.
  virtual void evaluate(const std::string& script) = 0;
  // Hands the page one event message (JSON text, sent at `sent`); by
  // default a script that calls the page runtime with it.
  virtual void deliver(std::string message, Clock::time_point sent);
  // The system's own move of the window, or resize from `edge`, following
  // the pointer while the primary button is held.
  virtual void beginMove() = 0;
  virtual void beginResize(Edge edge) = 0;
  // Ends the loop; the pending run then returns.
  virtual void quit() = 0;
  // Shows the window (called once).
  virtual void show() = 0;
  virtual ScreenList listScreens() = 0;
  // As Context::setPosition.
  virtual void setPosition(std::int64_t x, std::int64_t y) = 0;

  // For the tray (tray.hpp) and the screens' changes (on_screen.hpp).
  // Whether the window is shown; shows or hides it (a hidden window keeps
  // its place and its web view's page).
  virtual bool visible() = 0;
  virtual void setVisible(bool shown) = 0;
  // Brings the shown window in front of the others, with the focus.
  virtual void raise() = 0;
  // Where the window and the screens' work areas are.
  virtual Desktop desktop() = 0;
  // As setPosition, from the top-left corner of the primary screen's work area.
  virtual void placeOnPrimary(std::int64_t x, std::int64_t y) = 0;
};

}  // namespace shell
