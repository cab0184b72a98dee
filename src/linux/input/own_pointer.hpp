// What our own window knows of the pointer, shared with the evdev listener:
// the window's shell reports the pointer's crossings and the window's left
// presses from the UI thread, the listener reports the mice's left presses
// from its thread, and the click rule between them says which presses were
// made outside the window. One per process.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "click_rule.hpp"

namespace pocorin::linux::input {

using Ms = ClickRule::Ms;

// Milliseconds of CLOCK_MONOTONIC.
Ms monotonicNow();

// A time in milliseconds of another clock that should be CLOCK_MONOTONIC
// (an X server's 32-bit time, which wraps; an input event's time): the
// monotonic time it stands for, or `now` when it is 0 or lies more than
// a second away from now, which a clock of another kind would.
Ms fromServerTime(std::uint32_t serverTime, Ms now);
Ms fromEventTime(Ms eventTime, Ms now);

class OwnPointer {
 public:
  explicit OwnPointer(Ms window = ClickRule::kDefaultWindow) : rule_(window) {}
  static OwnPointer& instance();

  // From our window (UI thread).
  void entered(Ms at);
  void left(Ms at);
  void pressed(Ms at);

  // From the listener.
  void devicePress(Ms at);
  int decide(Ms now);
  std::optional<Ms> nextDecision() const;

 private:
  mutable std::mutex lock_;
  ClickRule rule_;
};

}  // namespace pocorin::linux::input
