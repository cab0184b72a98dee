// The key-name table: which virtual-key codes make the kitten react, and the
// names the page shows for them.
#include "core/keyboard.hpp"

#include <map>
#include <string_view>

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

TEST(KeyNames, HoldsExactlyTheFortyEightKeysOfTheMainBlock) {
  std::map<std::uint32_t, std::string> expected = {
      {32, "SPACE"}, {186, ";"}, {187, "="}, {188, ","}, {189, "-"},  {190, "."},
      {191, "/"},    {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
  };
  constexpr std::string_view digits = "0123456789";
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t i = 0; i < digits.size(); ++i) expected.emplace(0x30 + i, std::string(1, digits[i]));
  for (std::size_t i = 0; i < letters.size(); ++i) expected.emplace(0x41 + i, std::string(1, letters[i]));
  ASSERT_EQ(expected.size(), 48u);

  const auto& table = core::keyNames();
  const std::map<std::uint32_t, std::string> actual(table.begin(), table.end());
  EXPECT_EQ(actual, expected);
  for (const auto& [code, name] : expected) {
    SCOPED_TRACE(code);
    const std::string* found = core::keyName(code);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, name);
  }
  // The two names that trip up quoting are single characters.
  EXPECT_EQ(core::keyName(220)->size(), 1u);
  EXPECT_EQ(core::keyName(222)->size(), 1u);
}

TEST(KeyNames, KeysOutsideTheMainBlockHaveNoName) {
  struct Case {
    std::uint32_t code;
    const char* key;
  };
  const Case cases[] = {
      {0, "none"},         {8, "Backspace"},   {9, "Tab"},          {13, "Enter"},       {16, "Shift"},
      {17, "Ctrl"},        {18, "Alt"},        {20, "Caps Lock"},   {27, "Escape"},      {37, "Left"},
      {38, "Up"},          {39, "Right"},      {40, "Down"},        {45, "Insert"},      {46, "Delete"},
      {47, "below 0"},     {58, "above 9"},    {64, "below A"},     {91, "left Windows"}, {96, "keypad 0"},
      {97, "keypad 1 (the code of the character a)"},               {105, "keypad 9"},   {106, "keypad *"},
      {107, "keypad +"},   {109, "keypad -"},  {110, "keypad ."},   {111, "keypad /"},   {112, "F1"},
      {121, "F10"},        {123, "F12"},       {160, "left Shift"}, {165, "right Alt"},  {185, "below ;"},
      {193, "above `"},    {218, "below ["},   {223, "OEM 8"},      {226, "OEM 102"},    {255, "top byte"},
      {'A' + 256, "A with a high byte"},       {0xFFFFFFFF, "largest code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(core::keyName(c.code), nullptr);
  }
}

}  // namespace
