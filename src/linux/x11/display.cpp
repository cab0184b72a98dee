// The error trap behind display.hpp's connections.
#include "display.hpp"

#include <X11/Xlib.h>

#include <mutex>
#include <unordered_map>
#include <utility>

namespace pocorin::linux::x11 {

namespace {

// Xlib hands a failed request to one process-wide handler, whose default ends
// the process; a window that vanishes during a lookup would do just that. Our
// connections register here: an error on one of them is noted, and the call
// that caused it reports failure. Errors on any other connection (the GUI
// toolkit's) go on to the handler that was installed before ours.
class ErrorTraps {
 public:
  static ErrorTraps& instance() {
    static ErrorTraps traps;
    return traps;
  }

  void add(Display* display) {
    std::lock_guard guard(lock_);
    if (!installed_) {
      previous_ = XSetErrorHandler(&ErrorTraps::handler);
      installed_ = true;
    }
    failed_[display] = false;
  }

  void remove(Display* display) {
    std::lock_guard guard(lock_);
    failed_.erase(display);
  }

  // Whether a request on `display` failed since the last call.
  bool take(Display* display) {
    std::lock_guard guard(lock_);
    auto found = failed_.find(display);
    return found != failed_.end() && std::exchange(found->second, false);
  }

 private:
  static int handler(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
      auto& traps = instance();
      std::lock_guard guard(traps.lock_);
      auto found = traps.failed_.find(display);
      if (found != traps.failed_.end()) {
        found->second = true;
        return 0;
      }
      previous = traps.previous_;
    }
    return previous ? previous(display, event) : 0;
  }

  std::mutex lock_;  // never held across an Xlib call
  bool installed_ = false;
  XErrorHandler previous_ = nullptr;
  std::unordered_map<Display*, bool> failed_;
};

}  // namespace

void DisplayCloser::operator()(Display* display) const {
  XSync(display, False);  // errors still in flight land in the trap
  ErrorTraps::instance().remove(display);
  XCloseDisplay(display);
}

DisplayPtr openDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  ErrorTraps::instance().add(display);
  return DisplayPtr(display);
}


bool requestsFailed(Display* display) {
  XSync(display, False);
  return ErrorTraps::instance().take(display);
}

}  // namespace pocorin::linux::x11
