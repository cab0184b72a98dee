// Menu accelerators of the Windows shell ("CmdOrCtrl+Q"): parsed from the
// menu's texts and matched against key-downs. Pure, so it is tested on any
// platform. The shell matches them itself rather than through a Win32
// accelerator table, which would fire again on every held-key repeat.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell::win32 {

struct Accelerator {
  std::uint32_t vk = 0;  // virtual-key code
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

// "CmdOrCtrl+Q", "Ctrl+Shift+S", "Alt+F4", "Ctrl+1": modifiers CmdOrCtrl,
// CommandOrControl, Ctrl, Control, Cmd, Command (all Ctrl on Windows), Shift,
// Alt, Option; the key a letter, a digit or F1..F24. Case-insensitive.
// nullopt for anything else (an empty text included).
std::optional<Accelerator> parseAccelerator(std::string_view text);

// Whether a key-down fires `accelerator`: the same key, exactly the same
// modifiers held, and not an auto-repeat of a key already down.
bool fires(const Accelerator& accelerator, std::uint32_t vk, bool ctrl, bool shift, bool alt, bool repeat);

}  // namespace shell::win32
