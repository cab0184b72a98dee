// Key names by keyboard layout, on real layouts compiled by libxkbcommon from
// the system's XKB data. The expected codes are those the Windows layouts
// give the same keys (German, French, Russian, US, US-Dvorak) for letters,
// digits and the punctuation at letters' places; other punctuation stays by
// its US position.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <optional>
#include <string>

#include "linux/input/layout_keys.hpp"
#include "linux/input/xkbcommon_keymap.hpp"

using namespace pocorin;

using linux::input::LayoutKeys;

namespace {

const LayoutKeys& layout(const std::string& names) {
  static std::map<std::string, LayoutKeys> compiled;
  auto found = compiled.find(names);
  if (found != compiled.end()) return found->second;
  linux::input::KeymapNames keymap;
  keymap.rules = "evdev";
  const auto paren = names.find('(');
  keymap.layout = names.substr(0, paren);
  if (paren != std::string::npos) keymap.variant = names.substr(paren + 1, names.size() - paren - 2);
  auto keys = linux::input::compileLayoutKeys(keymap);
  EXPECT_TRUE(keys) << "layout " << names << " does not compile";
  return compiled.emplace(names, keys.value_or(LayoutKeys{})).first->second;
}

}  // namespace

TEST(LayoutKeys, NameLettersAndDigitsAsTheWindowsLayoutsDoAndTheRestByPosition) {
  struct Case {
    const char* layout;
    unsigned group;
    unsigned evdev;
    std::optional<std::uint32_t> vk;
  };
  const Case cases[] = {
      {"us", 0, KEY_Q, 'Q'},          {"us", 0, KEY_Z, 'Z'},           {"us", 0, KEY_1, '1'},
      {"us", 0, KEY_SEMICOLON, 186},  {"us", 0, KEY_SPACE, 32},
      // German: Y and Z trade places; the umlauts are punctuation to the rule.
      {"de", 0, KEY_Z, 'Y'},          {"de", 0, KEY_Y, 'Z'},           {"de", 0, KEY_SEMICOLON, 186},
      {"de", 0, KEY_1, '1'},          {"de", 0, KEY_102ND, std::nullopt},
      // French: A, Z, Q, W and M move; the digit row's first level has no digits.
      {"fr", 0, KEY_Q, 'A'},          {"fr", 0, KEY_A, 'Q'},           {"fr", 0, KEY_W, 'Z'},
      {"fr", 0, KEY_Z, 'W'},          {"fr", 0, KEY_SEMICOLON, 'M'},
      {"fr", 0, KEY_M, 188},          {"fr", 0, KEY_COMMA, 188},       // its comma, then ; by position
      {"fr", 0, KEY_1, '1'},          {"fr", 0, KEY_0, '0'},
      // Russian: Cyrillic letters keep the US names by position.
      {"ru", 0, KEY_Q, 'Q'},          {"ru", 0, KEY_SEMICOLON, 186},   {"ru", 0, KEY_GRAVE, 192},
      {"us(dvorak)", 0, KEY_S, 'O'},  {"us(dvorak)", 0, KEY_Q, 222},   {"us(dvorak)", 0, KEY_W, 188},
      {"us(dvorak)", 0, KEY_Z, 186},
      // Two layouts: the active group decides, one beyond them wraps.
      {"us,ru", 1, KEY_Q, 'Q'},       {"fr,ru", 0, KEY_Q, 'A'},        {"fr,ru", 1, KEY_Q, 'Q'},
      {"fr,ru", 2, KEY_Q, 'A'},       {"fr,ru", 1, KEY_SPACE, 32},
      {"de", 0, KEY_KP1, std::nullopt}, {"de", 0, KEY_F1, std::nullopt}, {"de", 0, KEY_LEFTSHIFT, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout(c.layout).vkCode(c.evdev, c.group), c.vk)
        << c.layout << " group " << c.group << " evdev " << c.evdev;
  }
}

TEST(LayoutKeys, WithoutAKeymapEveryKeyIsNamedByPosition) {
  const LayoutKeys positions;
  for (unsigned group = 0; group < linux::input::kMaxGroups; ++group) {
    EXPECT_EQ(positions.vkCode(KEY_Z, group), 'Z');
    EXPECT_EQ(positions.vkCode(KEY_SEMICOLON, group), 186u);
  }
  EXPECT_EQ(positions.vkCode(300), std::nullopt);  // beyond what X carries
  EXPECT_EQ(layout("us"), positions);             // the US layout is the positions
  EXPECT_FALSE(linux::input::compileLayoutKeys({"evdev", "", "no-such-layout", "", ""}));
}

TEST(LayoutKeys, AGroupBeyondAKeysOwnFollowsTheKeysRule) {
  using linux::input::OutOfRange;
  using linux::input::groupOfKey;
  EXPECT_EQ(groupOfKey(1, 2), 1u);
  EXPECT_EQ(groupOfKey(3, 2), 1u);
  EXPECT_EQ(groupOfKey(2, 1), 0u);
  EXPECT_EQ(groupOfKey(3, 2, OutOfRange::Clamp), 1u);
  EXPECT_EQ(groupOfKey(3, 3, OutOfRange::Redirect, 1), 1u);
  EXPECT_EQ(groupOfKey(3, 2, OutOfRange::Redirect, 1), 1u);
  EXPECT_EQ(groupOfKey(3, 2, OutOfRange::Redirect, 5), 0u);
  EXPECT_EQ(groupOfKey(1, 0), 0u);
}
