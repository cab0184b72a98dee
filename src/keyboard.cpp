#include "keyboard.hpp"

namespace {

KeyNameTable buildKeyNames() {
  KeyNameTable table;
  for (std::uint32_t code = '0'; code <= '9'; ++code) table.emplace(code, std::string(1, static_cast<char>(code)));
  for (std::uint32_t code = 'A'; code <= 'Z'; ++code) table.emplace(code, std::string(1, static_cast<char>(code - 'A' + 'a')));
  table.emplace(32, "SPACE");   // VK_SPACE
  table.emplace(186, ";");      // VK_OEM_1
  table.emplace(187, "=");      // VK_OEM_PLUS
  table.emplace(188, ",");      // VK_OEM_COMMA
  table.emplace(189, "-");      // VK_OEM_MINUS
  table.emplace(190, ".");      // VK_OEM_PERIOD
  table.emplace(191, "/");      // VK_OEM_2
  table.emplace(192, "`");      // VK_OEM_3
  table.emplace(219, "[");      // VK_OEM_4
  table.emplace(220, "\\");     // VK_OEM_5
  table.emplace(221, "]");      // VK_OEM_6
  table.emplace(222, "'");      // VK_OEM_7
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
