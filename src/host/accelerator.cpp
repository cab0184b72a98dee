#include "accelerator.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace pocorin::host {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::uint32_t> keyCode(std::string_view key) {
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (std::isalpha(c)) return static_cast<std::uint32_t>(std::toupper(c));
    if (std::isdigit(c)) return static_cast<std::uint32_t>(c);
    return std::nullopt;
  }
  if (key.size() <= 3 && key[0] == 'f') {
    int number = 0;
    for (char c : key.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24) return 0x70u + static_cast<std::uint32_t>(number - 1);  // VK_F1..VK_F24
  }
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parseAccelerator(std::string_view text) {
  std::string rest = lower(text);
  Accelerator accelerator;
  while (true) {
    auto plus = rest.find('+');
    std::string part = rest.substr(0, plus);
    if (plus == std::string::npos) {
      auto vk = keyCode(part);
      if (!vk) return std::nullopt;
      accelerator.vk = *vk;
      return accelerator;
    }
    if (part == "cmdorctrl" || part == "commandorcontrol" || part == "ctrl" || part == "control" ||
        part == "cmd" || part == "command") {
      accelerator.modifiers.ctrl = true;
    } else if (part == "shift") {
      accelerator.modifiers.shift = true;
    } else if (part == "alt" || part == "option") {
      accelerator.modifiers.alt = true;
    } else {
      return std::nullopt;
    }
    rest.erase(0, plus + 1);
  }
}

bool fires(const Accelerator& accelerator, std::uint32_t vk, Modifiers held, bool repeat) {
  return !repeat && vk == accelerator.vk && held == accelerator.modifiers;
}

}  // namespace pocorin::host
