#include "click_rule.hpp"

#include <algorithm>

namespace pocorin::linux::input {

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
  forget(at);
}

void ClickRule::crossed(Ms at, bool inside) {
  crossings_.push_back({at, inside});
  forget(at);
}

// Our window tells its crossings and presses whether or not a listener ever
// decides (in an X11 session none does): what is old is let go here too, and
// never more than kMaxKept of each is kept.
void ClickRule::forget(Ms now) {
  const Ms horizon = (pending_.empty() ? now : std::min(now, pending_.front().at)) - 10 * window_;
  while (!crossings_.empty() && (crossings_.front().at < horizon || crossings_.size() > kMaxKept)) {
    insideBefore_ = insideAt(crossings_.front().at);
    crossings_.pop_front();
  }
  while (!ownPresses_.empty() && (ownPresses_.front() < horizon || ownPresses_.size() > kMaxKept)) {
    ownPresses_.pop_front();
  }
}

bool ClickRule::insideAt(Ms at) const {
  bool inside = insideBefore_;
  Ms latest = 0;
  bool any = false;
  // The latest crossing at or before `at`, by time (they may be told out of order).
  for (const auto& crossing : crossings_) {
    if (crossing.at <= at && (!any || crossing.at >= latest)) {
      inside = crossing.inside;
      latest = crossing.at;
      any = true;
    }
  }
  return inside;
}

void ClickRule::devicePress(Ms at) {
  DevicePress press{at, false};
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
    if (!press.matched && !insideAt(press.at)) ++outside;
    pending_.pop_front();
  }
  // Crossings too old to matter for any press still to come or waiting
  // become the state before the ones kept.
  forget(now);
  while (!ownPresses_.empty() && ownPresses_.front() + window_ < now) ownPresses_.pop_front();
  return outside;
}

std::optional<ClickRule::Ms> ClickRule::nextDecision() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().at + window_ + 1;
}

}  // namespace pocorin::linux::input
