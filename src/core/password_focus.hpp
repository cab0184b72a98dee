// Whether the keyboard focus is in a password field: the platform's follower
// of focus answers (linux/a11y/: AT-SPI; windows/: focus events judged by
// MSAA). App asks it at every key the listener hears, and while it says yes
// no key name goes to the page (keyEvent below).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pocorin::core {

class PasswordFocus {
 public:
  virtual ~PasswordFocus() = default;
  // True while the focused object is a password field; cheap, from any thread.
  virtual bool passwordFocused() const = 0;
};

// The event a key heard anywhere becomes: "key:pressed" with its name, or,
// while `focus` says a password field has the focus, "key:hidden" with no
// argument (the page reacts as to a key and shows no text).
struct KeyEvent {
  const char* name;
  nlohmann::json args;
};
KeyEvent keyEvent(const std::string& keyName, const PasswordFocus* focus);

}  // namespace pocorin::core
