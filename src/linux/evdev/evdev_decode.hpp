// What the evdev listener makes of one input event of one device: a key to
// report (by its name), a left-button press, or nothing. Pure: fed with the
// events libevdev reads, so that recorded event streams test it.
//
//  - a key-down (value 1) or auto-repeat (value 2) of a key that has a name
//    in the layout the decoder is given (layout_keys.hpp; by position until
//    then) is reported, unless Alt is held without Ctrl on any keyboard
//    (see modifiers.hpp); releases only keep track of Alt and Ctrl;
//  - a press of BTN_LEFT is a left-button press; other buttons, motion and
//    releases are nothing;
//  - events that libevdev replays to bring its state up to date after the
//    kernel dropped a batch (`replayed`) never report: the key was pressed
//    some time ago, and only the modifiers learn from them.
#pragma once

#include <linux/input.h>

#include <string>

#include "linux/input/layout_keys.hpp"
#include "linux/input/modifiers.hpp"

namespace pocorin::linux::evdev {

struct Decoded {
  enum class Kind { Nothing, Key, LeftPress };
  Kind kind = Kind::Nothing;
  const std::string* name = nullptr;  // Kind::Key: the key's name from the key-name table
};

class EventDecoder {
 public:
  Decoded feed(int device, const input_event& event, bool replayed = false);
  // The device is gone (unplugged, or closed): its held keys are forgotten.
  void forget(int device) { modifiers_.forget(device); }
  // Keys are named by `keys` in `group` from now on.
  void useLayout(const input::LayoutKeys& keys, unsigned group) {
    keys_ = keys;
    group_ = group;
  }

 private:
  input::ModifierKeys modifiers_;
  input::LayoutKeys keys_;
  unsigned group_ = 0;
};

}  // namespace pocorin::linux::evdev
