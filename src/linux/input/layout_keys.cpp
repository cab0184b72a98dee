#include "layout_keys.hpp"

#include "key_positions.hpp"

#include <utility>

namespace pocorin::linux::input {

namespace {

bool isLetter(std::uint32_t vk) { return vk >= 'A' && vk <= 'Z'; }

// The punctuation a US keyboard types without Shift, by its key's code.
std::optional<std::uint32_t> usPunctuationKey(std::uint32_t keysym) {
  static constexpr std::pair<char, std::uint32_t> kKeys[] = {
      {';', 186}, {'=', 187}, {',', 188}, {'-', 189}, {'.', 190}, {'/', 191},
      {'`', 192}, {'[', 219}, {'\\', 220}, {']', 221}, {'\'', 222},
  };
  for (const auto& [character, vk] : kKeys) {
    if (keysym == static_cast<std::uint32_t>(character)) return vk;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> vkCodeForKey(std::uint32_t keysym, unsigned evdevCode) {
  if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
  if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9')) return keysym;
  const auto byPosition = vkCodeForEvdev(evdevCode);
  // A letter's place that holds punctuation (the comma of a French keyboard
  // at the US M, a Dvorak's quote at the US Q) would take that letter's name
  // twice: it takes the name of the US key of its punctuation, as Windows'
  // layouts give it.
  if (byPosition && isLetter(*byPosition)) {
    if (auto punctuation = usPunctuationKey(keysym)) return punctuation;
  }
  return byPosition;
}

LayoutKeys::LayoutKeys() {
  for (unsigned code = 0; code < kCodes; ++code) {
    const auto vk = vkCodeForEvdev(code);
    for (auto& group : vk_) group[code] = static_cast<std::uint8_t>(vk.value_or(0));
  }
}

LayoutKeys LayoutKeys::fromKeymap(unsigned groups, const KeysymAt& keysymAt) {
  LayoutKeys keys;
  if (groups == 0) return keys;
  for (unsigned group = 0; group < kMaxGroups; ++group) {
    // A keymap with fewer groups than XKB allows wraps the active group
    // into its own (the server never locks one beyond them).
    const unsigned active = group % groups;
    for (unsigned code = 0; code < kCodes; ++code) {
      const auto vk = vkCodeForKey(keysymAt(code, active), code);
      keys.vk_[group][code] = static_cast<std::uint8_t>(vk.value_or(0));
    }
  }
  return keys;
}

std::optional<std::uint32_t> LayoutKeys::vkCode(unsigned evdevCode, unsigned group) const {
  if (evdevCode >= kCodes) return std::nullopt;
  const std::uint8_t vk = vk_[group % kMaxGroups][evdevCode];
  if (!vk) return std::nullopt;
  return vk;
}

unsigned groupOfKey(unsigned active, unsigned groupsOfKey, OutOfRange rule, unsigned redirect) {
  if (groupsOfKey == 0) return 0;
  if (active < groupsOfKey) return active;
  switch (rule) {
    case OutOfRange::Clamp: return groupsOfKey - 1;
    case OutOfRange::Redirect: return redirect < groupsOfKey ? redirect : 0;
    case OutOfRange::Wrap: break;
  }
  return active % groupsOfKey;
}

}  // namespace pocorin::linux::input
