// The global input listener's interface and the key-name table.
// Platform listeners: windows/input/keyboard_win32.cpp (low-level hooks),
// linux/x11/keyboard_x11.cpp (X RECORD), linux/evdev/keyboard_evdev.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "error.hpp"

namespace shell {
class Context;
}

using KeyCallback = std::function<void(const std::string& name)>;
using MouseCallback = std::function<void()>;

class KeyboardManager {
 public:
  virtual ~KeyboardManager() = default;
  // Installs the listener on a thread of its own and waits until it reports
  // whether it could; an empty mouse callback listens to the keyboard only.
  virtual Error Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) = 0;
  // Removes what Start installed. Callable from any thread, any number of times.
  virtual Error Stop() = 0;
};

// Virtual-key code -> key name: the 48 keys that make the kitten react
// (digits, letters, space and the punctuation keys of the main block).
using KeyNameTable = std::unordered_map<std::uint32_t, std::string>;
const KeyNameTable& keyNames();

// The name of a virtual-key code, or nullptr when the key has none.
const std::string* keyName(std::uint32_t vkCode);
