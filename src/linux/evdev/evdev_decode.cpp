#include "evdev_decode.hpp"

#include "core/keyboard.hpp"

namespace pocorin::linux::evdev {

namespace {
constexpr int kReleased = 0;
constexpr int kPressed = 1;
constexpr int kRepeated = 2;
}  // namespace

Decoded EventDecoder::feed(int device, const input_event& event, bool replayed) {
  if (event.type != EV_KEY) return {};
  const unsigned code = event.code;
  if (event.value != kReleased && event.value != kPressed && event.value != kRepeated) return {};
  const bool down = event.value != kReleased;
  modifiers_.set(device, code, down);
  if (replayed || !down) return {};
  if (code == BTN_LEFT) {
    return event.value == kPressed ? Decoded{Decoded::Kind::LeftPress, nullptr} : Decoded{};
  }
  if (modifiers_.systemKey()) return {};
  const auto vkCode = keys_.vkCode(code, group_);
  if (!vkCode) return {};
  const std::string* name = core::keyName(*vkCode);
  if (!name) return {};
  return {Decoded::Kind::Key, name};
}

}  // namespace pocorin::linux::evdev
