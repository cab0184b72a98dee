// Alt and Ctrl held on any keyboard, and the rule that makes a key a system
// key: a key pressed while Alt is held without Ctrl is not reported (as on
// Windows, where it arrives as a system key-down). Ctrl+Alt and the right Alt
// key (AltGr on most layouts that have one, which types characters) leave
// keys ordinary, with or without Ctrl.
//
// Keys are evdev codes (X keycodes minus 8); each keyboard is a source of its
// own, so a keyboard unplugged with Alt down is forgotten with its keys.
#pragma once

#include <bitset>
#include <map>

namespace pocorin::linux::input {

class ModifierKeys {
 public:
  // A press (or auto-repeat) or release of key `code` on `source`; keys
  // other than Alt and Ctrl are ignored.
  void set(int source, unsigned code, bool down);
  // The source is gone: its held keys count no more.
  void forget(int source);

  // Whether a key pressed now is a system key. `altElsewhere` and
  // `ctrlElsewhere` add what another source knows (the X server's modifier
  // state of an event, which also sees keys held before the listener
  // started, without telling left from right).
  bool systemKey(bool altElsewhere = false, bool ctrlElsewhere = false) const;

 private:
  enum Held { LeftAlt, RightAlt, Ctrl, Count };
  std::bitset<Count> held() const;
  std::map<int, std::bitset<4>> bySource_;  // LeftAlt, RightAlt, LeftCtrl, RightCtrl
};

}  // namespace pocorin::linux::input
