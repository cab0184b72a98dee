#include "keyboard.hpp"

namespace pocorin::core {

namespace {

KeyNameTable buildKeyNames() {
  KeyNameTable table;
  for (std::uint32_t code = '0'; code <= '9'; ++code) table.emplace(code, std::string(1, static_cast<char>(code)));
  for (std::uint32_t code = 'A'; code <= 'Z'; ++code) table.emplace(code, std::string(1, static_cast<char>(code - 'A' + 'a')));
  // VK_SPACE; VK_OEM_1, _PLUS, _COMMA, _MINUS, _PERIOD, _2, _3; VK_OEM_4 to _7.
  static constexpr std::pair<std::uint32_t, const char*> kOthers[] = {
      {32, "SPACE"}, {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."},
      {191, "/"},    {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
  };
  for (const auto& [code, name] : kOthers) table.emplace(code, name);
  return table;
}

}  // namespace

const KeyNameTable& keyNames() {
  // Never destroyed: a detached listener thread may still look a key up
  // while the process ends.
  static const KeyNameTable& table = *new KeyNameTable(buildKeyNames());
  return table;
}

const std::string* keyName(std::uint32_t vkCode) {
  const auto& table = keyNames();
  auto found = table.find(vkCode);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace pocorin::core
