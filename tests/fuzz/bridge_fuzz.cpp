// libFuzzer target: any bytes the page could post must parse into a message
// without crashing, and a parsed call's arguments must check cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "host/bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bridge::Message message = bridge::parse(text);
  if (auto* call = std::get_if<bridge::Call>(&message)) {
    using P = shell::BoundMethod::Param;
    static const shell::BoundMethod greet{"Greet", {P::String}, nullptr};
    static const shell::BoundMethod move{"Move", {P::Number, P::Boolean}, nullptr};
    (void)bridge::checkArguments(greet, call->args);
    (void)bridge::checkArguments(move, call->args);
    (void)bridge::resolveScript(call->id, call->args);
    (void)bridge::rejectScript(call->id, call->method);
    (void)bridge::emitScript(call->object, call->args);
  }
  return 0;
}
