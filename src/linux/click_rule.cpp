#include "linux/click_rule.hpp"

#include <algorithm>

namespace linuxinput {

void ClickRule::ownPress(Ms at) {
  // The oldest device press near it that nothing took yet (one the pointer
  // was inside for takes it too, so that it is not left over for another).
  for (auto& press : pending_) {
    if (!press.matched && near(press.at, at)) {
      press.matched = true;
      return;
    }
  }
  ownPresses_.push_back(at);
}

void ClickRule::devicePress(Ms at) {
  DevicePress press{at, inside_, false};
  // Presses of our window too old to match anything are dropped on the way.
  while (!ownPresses_.empty() && ownPresses_.front() < at - window_) ownPresses_.pop_front();
  auto found = std::find_if(ownPresses_.begin(), ownPresses_.end(), [&](Ms own) { return near(own, at); });
  if (found != ownPresses_.end()) {
    ownPresses_.erase(found);
    press.matched = true;
  }
  pending_.push_back(press);
}

int ClickRule::decide(Ms now) {
  int outside = 0;
  while (!pending_.empty() && pending_.front().at + window_ < now) {
    const DevicePress& press = pending_.front();
    if (!press.inside && !press.matched) ++outside;
    pending_.pop_front();
  }
  while (!ownPresses_.empty() && ownPresses_.front() + window_ < now) ownPresses_.pop_front();
  return outside;
}

std::optional<ClickRule::Ms> ClickRule::nextDecision() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().at + window_ + 1;
}

}  // namespace linuxinput
