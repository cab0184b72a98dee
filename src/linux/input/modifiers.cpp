#include "modifiers.hpp"

#include <linux/input-event-codes.h>

namespace pocorin::linux::input {

namespace {
// The slot of a tracked key in a source's bits, -1 for any other key.
int slotOf(unsigned code) {
  switch (code) {
    case KEY_LEFTALT: return 0;
    case KEY_RIGHTALT: return 1;
    case KEY_LEFTCTRL: return 2;
    case KEY_RIGHTCTRL: return 3;
    default: return -1;
  }
}
}  // namespace

void ModifierKeys::set(int source, unsigned code, bool down) {
  const int slot = slotOf(code);
  if (slot < 0) return;
  auto& bits = bySource_[source];
  bits.set(static_cast<std::size_t>(slot), down);
  if (bits.none()) bySource_.erase(source);
}

void ModifierKeys::forget(int source) { bySource_.erase(source); }

std::bitset<ModifierKeys::Count> ModifierKeys::held() const {
  std::bitset<Count> result;
  for (const auto& [source, bits] : bySource_) {
    if (bits[0]) result.set(LeftAlt);
    if (bits[1]) result.set(RightAlt);
    if (bits[2] || bits[3]) result.set(Ctrl);
  }
  return result;
}

bool ModifierKeys::systemKey(bool altElsewhere, bool ctrlElsewhere) const {
  const auto keys = held();
  if (keys[RightAlt] || keys[Ctrl] || ctrlElsewhere) return false;
  return keys[LeftAlt] || altElsewhere;
}

}  // namespace pocorin::linux::input
