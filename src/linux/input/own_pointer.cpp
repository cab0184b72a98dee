#include "own_pointer.hpp"

#include <time.h>

namespace pocorin::linux::input {

namespace {
constexpr Ms kTrusted = 1000;

bool close(Ms a, Ms b) { return a - b <= kTrusted && b - a <= kTrusted; }
}  // namespace

Ms monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Ms>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

Ms fromServerTime(std::uint32_t serverTime, Ms now) {
  if (serverTime == 0) return now;
  constexpr Ms kWrap = Ms{1} << 32;
  // The candidate of the current wrap period, and of its neighbours.
  const Ms base = now - (now % kWrap);
  for (Ms period : {base, base - kWrap, base + kWrap}) {
    const Ms candidate = period + serverTime;
    if (close(candidate, now)) return candidate;
  }
  return now;
}

Ms fromEventTime(Ms eventTime, Ms now) { return eventTime != 0 && close(eventTime, now) ? eventTime : now; }

OwnPointer& OwnPointer::instance() {
  // Never destroyed: the listener thread may still use it while the process ends.
  static OwnPointer& pointer = *new OwnPointer();
  return pointer;
}

void OwnPointer::entered(Ms at) {
  std::lock_guard guard(lock_);
  rule_.pointerEntered(at);
}

void OwnPointer::left(Ms at) {
  std::lock_guard guard(lock_);
  rule_.pointerLeft(at);
}

void OwnPointer::pressed(Ms at) {
  std::lock_guard guard(lock_);
  rule_.ownPress(at);
}

void OwnPointer::devicePress(Ms at) {
  std::lock_guard guard(lock_);
  rule_.devicePress(at);
}

int OwnPointer::decide(Ms now) {
  std::lock_guard guard(lock_);
  return rule_.decide(now);
}

std::optional<Ms> OwnPointer::nextDecision() const {
  std::lock_guard guard(lock_);
  return rule_.nextDecision();
}

}  // namespace pocorin::linux::input
