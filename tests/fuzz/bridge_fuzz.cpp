// libFuzzer target: any bytes the page could post must parse into a message
// without crashing, and a parsed call's arguments must check cleanly.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "host/bridge.hpp"

using namespace pocorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  host::PageMessage message = host::parsePageMessage(text);
  if (auto* call = std::get_if<host::PageCall>(&message)) {
    using P = core::BoundMethod::Param;
    static const core::BoundMethod greet{"Greet", {P::String}, nullptr};
    static const core::BoundMethod move{"Move", {P::Number, P::Boolean}, nullptr};
    (void)host::checkArguments(greet, call->args);
    (void)host::checkArguments(move, call->args);
    (void)host::resolveScript(call->id, call->args);
    (void)host::rejectScript(call->id, call->method);
    (void)host::emitScript(call->object, call->args);
  }
  return 0;
}
