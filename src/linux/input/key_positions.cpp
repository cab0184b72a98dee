#include "key_positions.hpp"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace pocorin::linux::input {

std::optional<std::uint32_t> vkCodeForEvdev(unsigned evdevCode) {
  // The key at each position of the main block, by the virtual-key code of
  // the key at the same position on a US keyboard.
  static constexpr std::array<std::pair<unsigned, std::uint32_t>, 48> kPositions{{
      {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'}, {KEY_5, '5'},
      {KEY_6, '6'}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_0, '0'},
      {KEY_Q, 'Q'}, {KEY_W, 'W'}, {KEY_E, 'E'}, {KEY_R, 'R'}, {KEY_T, 'T'},
      {KEY_Y, 'Y'}, {KEY_U, 'U'}, {KEY_I, 'I'}, {KEY_O, 'O'}, {KEY_P, 'P'},
      {KEY_A, 'A'}, {KEY_S, 'S'}, {KEY_D, 'D'}, {KEY_F, 'F'}, {KEY_G, 'G'},
      {KEY_H, 'H'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'},
      {KEY_Z, 'Z'}, {KEY_X, 'X'}, {KEY_C, 'C'}, {KEY_V, 'V'}, {KEY_B, 'B'},
      {KEY_N, 'N'}, {KEY_M, 'M'},
      // VK_SPACE; VK_OEM_1, _PLUS, _COMMA, _MINUS, _PERIOD, _2, _3; VK_OEM_4 to _7.
      {KEY_SPACE, 32},
      {KEY_SEMICOLON, 186}, {KEY_EQUAL, 187}, {KEY_COMMA, 188}, {KEY_MINUS, 189},
      {KEY_DOT, 190}, {KEY_SLASH, 191}, {KEY_GRAVE, 192},
      {KEY_LEFTBRACE, 219}, {KEY_BACKSLASH, 220}, {KEY_RIGHTBRACE, 221}, {KEY_APOSTROPHE, 222},
  }};
  for (const auto& [position, vkCode] : kPositions) {
    if (position == evdevCode) return vkCode;
  }
  return std::nullopt;
}

}  // namespace pocorin::linux::input
