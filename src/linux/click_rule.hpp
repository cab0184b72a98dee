// Which left-button presses read from the mouse devices were made outside
// our window. A program on Wayland cannot read the global pointer position,
// so a device press counts as outside unless our own window
//  - had the pointer inside it (an enter not yet followed by a leave) when
//    the press came, or
//  - saw a left press of its own within `window` milliseconds of it, before
//    or after; each press of our window cancels at most one device press.
// A device press is therefore decided just after `window` ms have passed,
// when no press of our window can still match it.
//
// Times are milliseconds of one monotonic clock, as the caller gives them.
// Pure and single-threaded: the caller serialises access.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace linuxinput {

class ClickRule {
 public:
  using Ms = std::int64_t;
  static constexpr Ms kDefaultWindow = 50;
  explicit ClickRule(Ms window = kDefaultWindow) : window_(window) {}

  void pointerEntered() { inside_ = true; }
  void pointerLeft() { inside_ = false; }
  void ownPress(Ms at);
  void devicePress(Ms at);

  // Decides every device press whose time is up at `now`; returns how many
  // of them count as outside (each to be reported once).
  int decide(Ms now);
  // When decide() next has something to decide; nothing while no device
  // press waits.
  std::optional<Ms> nextDecision() const;

 private:
  struct DevicePress {
    Ms at;
    bool inside;   // the pointer was in our window
    bool matched;  // a press of our window took it
  };
  bool near(Ms a, Ms b) const { return a - b <= window_ && b - a <= window_; }

  Ms window_;
  bool inside_ = false;
  std::deque<DevicePress> pending_;  // oldest first
  std::deque<Ms> ownPresses_;        // not matched yet, oldest first
};

}  // namespace linuxinput
