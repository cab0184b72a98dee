#include "password_focus.hpp"

namespace pocorin::core {

KeyEvent keyEvent(const std::string& keyName, const PasswordFocus* focus) {
  if (focus && focus->passwordFocused()) return {"key:hidden", nlohmann::json::array()};
  return {"key:pressed", nlohmann::json::array({keyName})};
}

}  // namespace pocorin::core
