// Which left-button presses read from the mouse devices were made outside
// our window. A program on Wayland cannot read the global pointer position,
// so a device press counts as outside unless our own window
//  - had the pointer inside it (an enter not yet followed by a leave) at the
//    press's time, or
//  - saw a left press of its own within `window` milliseconds of it, before
//    or after; each press of our window cancels at most one device press.
// A device press is therefore decided just after `window` ms have passed,
// when no press of our window can still match it; crossings are judged by
// their own times too, so that one told a little late (the window's events
// wait for its busy UI thread) still counts where it happened.
//
// Times are milliseconds of one monotonic clock, as the caller gives them.
// Pure and single-threaded: the caller serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace pocorin::linux::input {

class ClickRule {
 public:
  using Ms = std::int64_t;
  static constexpr Ms kDefaultWindow = 50;
  explicit ClickRule(Ms window = kDefaultWindow) : window_(window) {}

  void pointerEntered(Ms at) { crossed(at, true); }
  void pointerLeft(Ms at) { crossed(at, false); }
  void ownPress(Ms at);
  void devicePress(Ms at);

  // Decides every device press whose time is up at `now`; returns how many
  // of them count as outside (each to be reported once).
  int decide(Ms now);
  // When decide() next has something to decide; nothing while no device
  // press waits.
  std::optional<Ms> nextDecision() const;

  // How many crossings and presses are remembered now.
  std::size_t remembered() const { return crossings_.size() + ownPresses_.size() + pending_.size(); }
  static constexpr std::size_t kMaxKept = 256;

 private:
  struct DevicePress {
    Ms at;
    bool matched;  // a press of our window took it
  };
  struct Crossing {
    Ms at;
    bool inside;
  };
  bool near(Ms a, Ms b) const { return a - b <= window_ && b - a <= window_; }
  void crossed(Ms at, bool inside);
  bool insideAt(Ms at) const;
  void forget(Ms now);

  Ms window_;
  bool insideBefore_ = false;     // before the oldest crossing kept
  std::deque<Crossing> crossings_;  // the recent ones, as told
  std::deque<DevicePress> pending_;  // oldest first
  std::deque<Ms> ownPresses_;        // not matched yet, oldest first
};

}  // namespace pocorin::linux::input
