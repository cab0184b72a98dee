// Menu accelerators: parsing the menu's texts and which key-downs fire them
// (Ctrl+Q alone, once per press).
#include "host/accelerator.hpp"

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

using host::Accelerator;
using host::fires;
using host::Modifiers;
using host::parseAccelerator;

TEST(Accelerator, ParsesTheMenuTexts) {
  struct Case {
    const char* text;
    std::optional<Accelerator> expected;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Q", Accelerator{'Q', {true, false, false}}},
      {"cmdorctrl+q", Accelerator{'Q', {true, false, false}}},
      {"Ctrl+Shift+S", Accelerator{'S', {true, true, false}}},
      {"Alt+F4", Accelerator{0x73, {false, false, true}}},
      {"Control+1", Accelerator{'1', {true, false, false}}},
      {"F24", Accelerator{0x87, {false, false, false}}},
      {"", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Hyper+Q", std::nullopt},
      {"Ctrl+F25", std::nullopt},
      {"Ctrl+F0", std::nullopt},
      {"Ctrl+;", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parseAccelerator(c.text);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(parsed->vk, c.expected->vk) << c.text;
    EXPECT_EQ(parsed->modifiers.ctrl, c.expected->modifiers.ctrl) << c.text;
    EXPECT_EQ(parsed->modifiers.shift, c.expected->modifiers.shift) << c.text;
    EXPECT_EQ(parsed->modifiers.alt, c.expected->modifiers.alt) << c.text;
  }
}

TEST(Accelerator, CtrlQFiresOnlyWithExactlyCtrlAndNotOnRepeats) {
  Accelerator quit = *parseAccelerator("CmdOrCtrl+Q");
  struct Case {
    const char* what;
    std::uint32_t vk;
    bool ctrl, shift, alt, repeat, expected;
  };
  const Case cases[] = {
      {"Ctrl+Q", 'Q', true, false, false, false, true},
      {"held Ctrl+Q repeats", 'Q', true, false, false, true, false},
      {"Ctrl+Shift+Q", 'Q', true, true, false, false, false},
      {"Ctrl+Alt+Q", 'Q', true, false, true, false, false},
      {"Q alone", 'Q', false, false, false, false, false},
      {"Ctrl+W", 'W', true, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fires(quit, c.vk, Modifiers{c.ctrl, c.shift, c.alt}, c.repeat), c.expected) << c.what;
  }
}

}  // namespace
