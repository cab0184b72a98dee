// Whether the keyboard focus is in a password field: the platform's follower
// of focus answers (linux/a11y/: AT-SPI; windows/: focus events judged by
// MSAA). App asks it at every key the listener hears, and while it says yes
// no key name goes to the page (keyEvent below).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class PasswordFocus {
 public:
  virtual ~PasswordFocus() = default;
  // True while the focused object is a password field; cheap, from any thread.
  virtual bool passwordFocused() const = 0;
};

// What every platform's follower keeps: a thread of its own follows the focus
// and writes the answer into a state it shares with the follower (so the
// thread may outlive it); the follower reads it from any thread.
class FollowedPasswordFocus : public PasswordFocus {
 public:
  struct State {
    std::atomic<bool> password{false};
    std::string problem;  // written once, before the follower's constructor returns
  };

  bool passwordFocused() const final { return state_->password.load(std::memory_order_relaxed); }
  // Why the focus is not followed, when it is not; empty while it is.
  std::string problem() const { return state_->problem; }

 protected:
  FollowedPasswordFocus() = default;
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The event a key heard anywhere becomes: "key:pressed" with its name, or,
// while `focus` says a password field has the focus, "key:hidden" with no
// argument (the page reacts as to a key and shows no text).
struct KeyEvent {
  const char* name;
  nlohmann::json args;
};
KeyEvent keyEvent(const std::string& keyName, const PasswordFocus* focus);
