// Menu accelerators ("CmdOrCtrl+Q"): parsed once from the menu's texts and
// matched against key-downs by the page host. Keys are named by virtual-key
// code, the key currency of the core (see keyboard.hpp); each backend turns
// its own key events into one. Matched here rather than through a system
// accelerator table, which would fire again on every held-key repeat.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pocorin::host {

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const Modifiers&) const = default;
};

struct Accelerator {
  std::uint32_t vk = 0;  // 'A'..'Z', '0'..'9', 0x70..0x87 for F1..F24
  Modifiers modifiers;
};

// "CmdOrCtrl+Q", "Ctrl+Shift+S", "Alt+F4", "Ctrl+1": modifiers CmdOrCtrl,
// CommandOrControl, Ctrl, Control, Cmd, Command (all Ctrl here), Shift,
// Alt, Option; the key a letter, a digit or F1..F24. Case-insensitive.
// nullopt for anything else (an empty text included).
std::optional<Accelerator> parseAccelerator(std::string_view text);

// Whether a key-down fires `accelerator`: the same key, exactly the same
// modifiers held, and not an auto-repeat of a key already down.
bool fires(const Accelerator& accelerator, std::uint32_t vk, Modifiers held, bool repeat);

}  // namespace pocorin::host
