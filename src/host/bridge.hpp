// The method and event bridge between the page runtime and the host: the
// messages the page posts (JSON text) and the scripts the host runs in the
// page to answer. Platform-neutral and pure, so it can be fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "edge.hpp"
#include "core/shell.hpp"

namespace pocorin::host {

inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// Page -> host messages.
struct PageCall {
  std::int64_t id = 0;
  std::string object;
  std::string method;
  nlohmann::json args;  // always an array
};
struct PageQuit {};
struct PageDrag {};
struct PageResize {
  Edge edge;  // named "n", "s", "e", "w", "nw", "ne", "sw" or "se" in the message
};
// A message that cannot be acted on. When it still carried a usable call id,
// the page's pending call is rejected with `error`.
struct InvalidMessage {
  std::optional<std::int64_t> id;
  std::string error;
};
using PageMessage = std::variant<PageCall, PageQuit, PageDrag, PageResize, InvalidMessage>;

// Never throws; anything malformed becomes Invalid with an error text.
PageMessage parsePageMessage(std::string_view text);

// Checks a call's arguments against the method's parameters; the error text
// when they do not fit.
core::Error checkArguments(const core::BoundMethod& method, const nlohmann::json& args);

// Host -> page scripts. Values are encoded as JSON (ASCII only), never pasted
// into the script as text.
std::string resolveScript(std::int64_t id, const nlohmann::json& value);
// Resolves the call with no value (the promise's value is undefined).
std::string resolveScript(std::int64_t id);
std::string rejectScript(std::int64_t id, std::string_view error);
std::string emitScript(std::string_view name, const nlohmann::json& args);
// The event message itself, for a page that asks for its events (JSON text).
std::string eventMessage(std::string_view name, const nlohmann::json& args);
// The script that hands the page runtime one message (JSON text) as it is.
std::string deliverScript(std::string_view message);

// The page runtime, configured with the bound methods and the drag property;
// with `probe`, it reports the events it received to the host's test probe.
std::string runtimeScript(const core::Options& options, bool probe = false);

// Serves calls to the bound methods: checks the call, runs the method on a
// task of its own and hands the answering script to `reply`, which a shell
// forwards to its page from whatever thread it is called on.
class MethodBridge {
 public:
  using Reply = std::function<void(std::string script)>;
  MethodBridge(std::string object, std::vector<core::BoundMethod> methods);
  void call(const PageCall& call, Reply reply) const;

 private:
  std::string object_;
  std::vector<core::BoundMethod> methods_;
};

}  // namespace pocorin::host
