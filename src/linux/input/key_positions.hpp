// Key positions: evdev key codes (X keycodes minus 8) of the main block, by
// the virtual-key code of the key at the same place on a US keyboard.
#pragma once

#include <cstdint>
#include <optional>

namespace pocorin::linux::input {

// The virtual-key code of the key at evdev position `evdevCode`, for the keys
// that have a name; nothing for any other key.
std::optional<std::uint32_t> vkCodeForEvdev(unsigned evdevCode);

}  // namespace pocorin::linux::input
