#include "bridge.hpp"

#include <thread>

namespace pocorin::host {

namespace {

using nlohmann::json;

std::string encode(const json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, json::error_handler_t::replace);
}

const char* paramName(core::BoundMethod::Param param) {
  switch (param) {
    case core::BoundMethod::Param::String: return "a string";
    case core::BoundMethod::Param::Number: return "a number";
    case core::BoundMethod::Param::Boolean: return "a boolean";
  }
  return "a value";
}

bool fits(core::BoundMethod::Param param, const json& value) {
  switch (param) {
    case core::BoundMethod::Param::String: return value.is_string();
    case core::BoundMethod::Param::Number: return value.is_number();
    case core::BoundMethod::Param::Boolean: return value.is_boolean();
  }
  return false;
}

// A call id the page runtime could have made: a positive whole number that a
// double holds exactly.
std::optional<std::int64_t> callId(const json& message) {
  auto found = message.find("id");
  if (found == message.end() || !found->is_number_integer()) return std::nullopt;
  std::int64_t id = found->get<std::int64_t>();
  if (id <= 0 || id > (std::int64_t{1} << 53)) return std::nullopt;
  return id;
}

std::optional<std::string> stringField(const json& message, const char* name) {
  auto found = message.find(name);
  if (found == message.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

PageMessage parsePageMessage(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return InvalidMessage{std::nullopt, "message too large"};
  json message = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded() || !message.is_object()) return InvalidMessage{std::nullopt, "malformed message"};
  auto type = stringField(message, "type");
  if (!type) return InvalidMessage{callId(message), "malformed message"};
  if (*type == "quit") return PageQuit{};
  if (*type == "drag") return PageDrag{};
  if (*type == "resize") {
    auto name = stringField(message, "edge");
    auto edge = name ? edgeNamed(*name) : std::nullopt;
    if (!edge) return InvalidMessage{std::nullopt, "malformed message"};
    return PageResize{*edge};
  }
  if (*type != "call") return InvalidMessage{std::nullopt, "unknown message type"};

  auto id = callId(message);
  if (!id) return InvalidMessage{std::nullopt, "malformed call: missing id"};
  auto object = stringField(message, "object");
  auto method = stringField(message, "method");
  if (!object || !method) return InvalidMessage{id, "malformed call: missing method name"};
  auto args = message.find("args");
  if (args == message.end() || !args->is_array()) return InvalidMessage{id, "malformed call: arguments must be a list"};
  return PageCall{*id, std::move(*object), std::move(*method), std::move(*args)};
}

core::Error checkArguments(const core::BoundMethod& method, const json& args) {
  if (!args.is_array()) return "arguments must be a list";
  if (args.size() != method.params.size()) {
    return method.name + " takes " + std::to_string(method.params.size()) + " argument" +
           (method.params.size() == 1 ? "" : "s") + ", got " + std::to_string(args.size());
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!fits(method.params[i], args[i])) {
      return "argument " + std::to_string(i + 1) + " of " + method.name + " must be " + paramName(method.params[i]);
    }
  }
  return std::nullopt;
}

std::string resolveScript(std::int64_t id, const json& value) {
  return "window.__pocorinReceive(" + encode({{"type", "resolve"}, {"id", id}, {"value", value}}) + ");";
}

std::string resolveScript(std::int64_t id) {
  return "window.__pocorinReceive(" + encode({{"type", "resolve"}, {"id", id}}) + ");";
}

std::string rejectScript(std::int64_t id, std::string_view error) {
  return "window.__pocorinReceive(" + encode({{"type", "reject"}, {"id", id}, {"error", error}}) + ");";
}

std::string eventMessage(std::string_view name, const json& args) {
  json list = args.is_array() ? args : json::array();
  return encode({{"type", "event"}, {"name", name}, {"args", std::move(list)}});
}

std::string deliverScript(std::string_view message) {
  return "window.__pocorinReceive(" + std::string(message) + ");";
}

std::string emitScript(std::string_view name, const json& args) { return deliverScript(eventMessage(name, args)); }

std::string runtimeScript(const core::Options& options, bool probe) {
  json bindings = json::object();
  json names = json::array();
  for (const auto& method : options.methods) names.push_back(method.name);
  if (!options.boundObject.empty()) bindings[options.boundObject] = std::move(names);
  json config = {{"bindings", std::move(bindings)},
                 {"dragProperty", options.dragProperty},
                 {"dragValue", options.dragValue},
                 {"resizeBand", 6},
                 {"maxMessageBytes", kMaxMessageBytes}};
  if (probe) config["probe"] = true;
  std::string script(core::runtimeSource());
  const std::string_view open = "/*POCORIN_CONFIG*/";
  const std::string_view close = "/*END*/";
  auto begin = script.find(open);
  auto end = script.find(close, begin);
  if (begin != std::string::npos && end != std::string::npos) {
    script.replace(begin, end + close.size() - begin, encode(config));
  }
  return script;
}

MethodBridge::MethodBridge(std::string object, std::vector<core::BoundMethod> methods)
    : object_(std::move(object)), methods_(std::move(methods)) {}

void MethodBridge::call(const PageCall& call, Reply reply) const {
  const core::BoundMethod* method = nullptr;
  if (call.object == object_) {
    for (const auto& candidate : methods_) {
      if (candidate.name == call.method) method = &candidate;
    }
  }
  if (!method) {
    reply(rejectScript(call.id, "unknown method: " + call.object + "." + call.method));
    return;
  }
  if (core::Error error = checkArguments(*method, call.args)) {
    reply(rejectScript(call.id, *error));
    return;
  }
  // Each call runs on a task of its own; the method and its arguments are
  // copied so the task needs nothing of the caller's.
  std::thread([invoke = method->invoke, id = call.id, args = call.args, reply = std::move(reply)] {
    std::string script;
    try {
      std::optional<json> result = invoke(args);
      script = result ? resolveScript(id, *result) : resolveScript(id);
    } catch (const std::exception& failure) {
      script = rejectScript(id, failure.what());
    } catch (...) {
      script = rejectScript(id, "method failed");
    }
    reply(std::move(script));
  }).detach();
}

}  // namespace pocorin::host
