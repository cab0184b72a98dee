// Key names by the user's keyboard layout, as Windows gives them: a key whose
// symbol at the first level of the active group (layout) is a Latin letter
// is named by that letter, one whose symbol there is a digit by that digit;
// every other key (punctuation, and letters of non-Latin layouts such as
// Russian or Greek, where Windows keeps the US letters) by its position on a
// US keyboard (key_positions.hpp), except that a letter's place holding
// punctuation a US keyboard types unshifted is named by that punctuation's US
// key rather than by a letter the layout has elsewhere. On a German keyboard
// the key at the US Z is "Y"; on a French one the key at the US Q is "A",
// the one at the US M is ",", and the keys of its digit row, whose first
// level holds no digit, stay "1" to "0".
//
// The table is built once per keymap (and kept for each of its groups), so
// that naming a key is one lookup. Both Linux listeners use it: the X11
// listener with the X server's keymap, the evdev listener with whatever
// keymap source it is given (keymap_source.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace pocorin::linux::input {

// XKB's most groups (layouts) in one keymap.
inline constexpr unsigned kMaxGroups = 4;
// XKB keycodes are evdev codes shifted by 8.
inline constexpr unsigned kXkbKeycodeOffset = 8;

// The virtual-key code of the key at evdev position `evdevCode` whose symbol
// at the first level is `keysym` (0 for none); nothing for a key without a
// name. Latin letters' and digits' keysyms are their ASCII codes.
std::optional<std::uint32_t> vkCodeForKey(std::uint32_t keysym, unsigned evdevCode);

class LayoutKeys {
 public:
  // Every key by its position (the US layout's names).
  LayoutKeys();

  // `keysymAt(evdevCode, group)`: the keysym at the first level of the key,
  // in the group the keymap gives it while `group` is the active one (keys
  // with fewer groups wrap, clamp or redirect as the keymap says); 0 for
  // none. `groups`: how many the keymap has (1 to kMaxGroups).
  using KeysymAt = std::function<std::uint32_t(unsigned evdevCode, unsigned group)>;
  static LayoutKeys fromKeymap(unsigned groups, const KeysymAt& keysymAt);

  // The key's virtual-key code while `group` is active; nothing for a key
  // without a name.
  std::optional<std::uint32_t> vkCode(unsigned evdevCode, unsigned group = 0) const;

  bool operator==(const LayoutKeys&) const = default;

 private:
  static constexpr unsigned kCodes = 256 - kXkbKeycodeOffset;  // the evdev codes X can carry
  std::array<std::array<std::uint8_t, kCodes>, kMaxGroups> vk_{};  // 0: no name
};

// The group a key uses while `active` is the keymap's group, for a key with
// `groupsOfKey` groups (XKB's rules for a group out of the key's range).
enum class OutOfRange { Wrap, Clamp, Redirect };
unsigned groupOfKey(unsigned active, unsigned groupsOfKey, OutOfRange rule = OutOfRange::Wrap, unsigned redirect = 0);

}  // namespace pocorin::linux::input
