// The bridge's message protocol: what the page may post and what it gets back.
#include "host/bridge.hpp"

#include <chrono>
#include <future>
#include <set>
#include <variant>

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

using nlohmann::json;

struct BadMessage {
  const char* text;
  bool answersCall;  // the message still carried a usable call id
  const char* error;
};

TEST(BridgeParse, RejectsBadMessagesWithAnErrorText) {
  const BadMessage cases[] = {
      {"", false, "malformed message"},
      {"not json", false, "malformed message"},
      {"[1,2]", false, "malformed message"},
      {"\"call\"", false, "malformed message"},
      {"{\"id\":3}", true, "malformed message"},
      {"{\"type\":7}", false, "malformed message"},
      {"{\"type\":\"launch\"}", false, "unknown message type"},
      {"{\"type\":\"call\",\"object\":\"App\",\"method\":\"Greet\",\"args\":[]}", false, "malformed call: missing id"},
      {"{\"type\":\"call\",\"id\":-4,\"object\":\"App\",\"method\":\"Greet\",\"args\":[]}", false, "malformed call: missing id"},
      {"{\"type\":\"call\",\"id\":1.5,\"object\":\"App\",\"method\":\"Greet\",\"args\":[]}", false, "malformed call: missing id"},
      {"{\"type\":\"call\",\"id\":\"7\",\"object\":\"App\",\"method\":\"Greet\",\"args\":[]}", false, "malformed call: missing id"},
      {"{\"type\":\"call\",\"id\":2,\"method\":\"Greet\",\"args\":[]}", true, "malformed call: missing method name"},
      {"{\"type\":\"call\",\"id\":2,\"object\":\"App\",\"method\":5,\"args\":[]}", true, "malformed call: missing method name"},
      {"{\"type\":\"call\",\"id\":2,\"object\":\"App\",\"method\":\"Greet\"}", true, "malformed call: arguments must be a list"},
      {"{\"type\":\"call\",\"id\":2,\"object\":\"App\",\"method\":\"Greet\",\"args\":{\"0\":\"x\"}}", true, "malformed call: arguments must be a list"},
      {"{\"type\":\"resize\",\"edge\":\"middle\"}", false, "malformed message"},
      {"{\"type\":\"resize\"}", false, "malformed message"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.text);
    auto message = host::parsePageMessage(bad.text);
    ASSERT_TRUE(std::holds_alternative<host::InvalidMessage>(message));
    const auto& invalid = std::get<host::InvalidMessage>(message);
    EXPECT_EQ(invalid.error, bad.error);
    EXPECT_EQ(invalid.id.has_value(), bad.answersCall);
  }
}

TEST(BridgeParse, RefusesOversizedMessagesBeforeParsing) {
  std::string huge = "{\"type\":\"call\",\"id\":1,\"object\":\"App\",\"method\":\"Greet\",\"args\":[\"" +
                     std::string(host::kMaxMessageBytes, 'x') + "\"]}";
  auto message = host::parsePageMessage(huge);
  ASSERT_TRUE(std::holds_alternative<host::InvalidMessage>(message));
  EXPECT_EQ(std::get<host::InvalidMessage>(message).error, "message too large");
  // Deep nesting within the limit parses without exhausting the stack.
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  EXPECT_TRUE(std::holds_alternative<host::InvalidMessage>(host::parsePageMessage(deep)));
}

TEST(BridgeParse, ReadsGoodMessages) {
  auto call = host::parsePageMessage(R"({"type":"call","id":9,"object":"App","method":"Greet","args":["x\\y'"]})");
  ASSERT_TRUE(std::holds_alternative<host::PageCall>(call));
  const auto& parsed = std::get<host::PageCall>(call);
  EXPECT_EQ(parsed.id, 9);
  EXPECT_EQ(parsed.object, "App");
  EXPECT_EQ(parsed.method, "Greet");
  EXPECT_EQ(parsed.args, json::array({"x\\y'"}));

  EXPECT_TRUE(std::holds_alternative<host::PageQuit>(host::parsePageMessage(R"({"type":"quit"})")));
  EXPECT_TRUE(std::holds_alternative<host::PageDrag>(host::parsePageMessage(R"({"type":"drag"})")));
  auto resize = host::parsePageMessage(R"({"type":"resize","edge":"se"})");
  ASSERT_TRUE(std::holds_alternative<host::PageResize>(resize));
  EXPECT_EQ(std::get<host::PageResize>(resize).edge, host::Edge::SouthEast);
}

TEST(ResizeEdge, EveryNameTheRuntimeSendsIsOneEdge) {
  const char* names[] = {"n", "s", "e", "w", "nw", "ne", "sw", "se"};
  std::set<host::Edge> edges;
  for (const char* name : names) {
    auto edge = host::edgeNamed(name);
    ASSERT_TRUE(edge) << name;
    EXPECT_EQ(host::edgeName(*edge), name);
    edges.insert(*edge);
  }
  EXPECT_EQ(edges.size(), 8u);
  for (const char* other : {"", "N", "en", "nse", "north", "se "}) EXPECT_FALSE(host::edgeNamed(other)) << other;
}

core::BoundMethod method(std::string name, std::vector<core::BoundMethod::Param> params) {
  return {std::move(name), std::move(params), [](const json& args) { return args; }};
}

TEST(BridgeArguments, MatchTheParameters) {
  using P = core::BoundMethod::Param;
  struct Case {
    core::BoundMethod method;
    json args;
    core::Error error;
  };
  const Case cases[] = {
      {method("Greet", {P::String}), json::array({"cat"}), std::nullopt},
      {method("Greet", {P::String}), json::array({""}), std::nullopt},
      {method("Greet", {P::String}), json::array(), "Greet takes 1 argument, got 0"},
      {method("Greet", {P::String}), json::array({"a", "b"}), "Greet takes 1 argument, got 2"},
      {method("Greet", {P::String}), json::array({42}), "argument 1 of Greet must be a string"},
      {method("Greet", {P::String}), json::array({nullptr}), "argument 1 of Greet must be a string"},
      {method("QuitApp", {}), json::array({1}), "QuitApp takes 0 arguments, got 1"},
      {method("Move", {P::Number, P::Boolean}), json::array({1.5, true}), std::nullopt},
      {method("Move", {P::Number, P::Boolean}), json::array({1, "yes"}), "argument 2 of Move must be a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(host::checkArguments(c.method, c.args), c.error);
  }
}

// The JSON inside a host -> page script, whatever wraps it.
json payloadOf(const std::string& script) {
  auto open = script.find('(');
  auto close = script.rfind(')');
  return json::parse(script.substr(open + 1, close - open - 1));
}

TEST(BridgeScripts, EncodeValuesAsAsciiJson) {
  const std::string awkward = "\\ ' \" \u2028 猫";
  for (const auto& script : {host::emitScript("key:pressed", json::array({awkward})),
                             host::resolveScript(3, awkward), host::rejectScript(3, awkward)}) {
    for (unsigned char c : script) EXPECT_LT(c, 0x80) << script;
  }
  EXPECT_EQ(payloadOf(host::emitScript("key:pressed", json::array({awkward}))),
            (json{{"type", "event"}, {"name", "key:pressed"}, {"args", json::array({awkward})}}));
  EXPECT_EQ(payloadOf(host::resolveScript(3, nullptr)), (json{{"type", "resolve"}, {"id", 3}, {"value", nullptr}}));
  // No value at all: the page's promise resolves with undefined, not null.
  EXPECT_EQ(payloadOf(host::resolveScript(3)), (json{{"type", "resolve"}, {"id", 3}}));
  EXPECT_EQ(payloadOf(host::rejectScript(4, "no")), (json{{"type", "reject"}, {"id", 4}, {"error", "no"}}));
  // Invalid UTF-8 from anywhere is replaced, never thrown.
  EXPECT_NO_THROW(host::emitScript("x", json::array({std::string("\xff\xfe")})));
}

TEST(BridgeRuntime, CarriesTheBindingsAndDragProperty) {
  core::Options options;
  options.boundObject = "App";
  options.methods = {method("Greet", {}), method("QuitApp", {})};
  options.dragProperty = "--pocorin-drag";
  options.dragValue = "drag";
  std::string script = host::runtimeScript(options);
  EXPECT_NE(script.find(R"({"bindings":{"App":["Greet","QuitApp"]},"dragProperty":"--pocorin-drag","dragValue":"drag","maxMessageBytes":65536,"resizeBand":6})"),
            std::string::npos);
  EXPECT_EQ(script.find("POCORIN_CONFIG"), std::string::npos);
  // Only a run with the test probe on asks the page to report its events.
  EXPECT_EQ(script.find(R"("probe")"), std::string::npos);
  EXPECT_NE(host::runtimeScript(options, true).find(R"("probe":true)"), std::string::npos);
}

std::string callAndWait(const host::MethodBridge& methods, const host::PageCall& call) {
  std::promise<std::string> answer;
  auto future = answer.get_future();
  methods.call(call, [&answer](std::string script) { answer.set_value(std::move(script)); });
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "timeout";
  return future.get();
}

TEST(MethodBridge, RunsKnownMethodsAndRejectsTheRest) {
  using P = core::BoundMethod::Param;
  host::MethodBridge methods(
      "App", {{"Greet", {P::String}, [](const json& args) -> json { return "Hello " + args[0].get<std::string>(); }},
              {"Fail", {}, [](const json&) -> json { throw std::runtime_error("it broke"); }},
              {"Quiet", {}, [](const json&) -> std::optional<json> { return std::nullopt; }}});
  EXPECT_EQ(callAndWait(methods, {1, "App", "Greet", json::array({"cat"})}), host::resolveScript(1, "Hello cat"));
  EXPECT_EQ(callAndWait(methods, {2, "App", "Greet", json::array({1})}),
            host::rejectScript(2, "argument 1 of Greet must be a string"));
  EXPECT_EQ(callAndWait(methods, {3, "App", "Launch", json::array()}), host::rejectScript(3, "unknown method: App.Launch"));
  EXPECT_EQ(callAndWait(methods, {4, "Other", "Greet", json::array({"cat"})}),
            host::rejectScript(4, "unknown method: Other.Greet"));
  EXPECT_EQ(callAndWait(methods, {5, "App", "Fail", json::array()}), host::rejectScript(5, "it broke"));
  EXPECT_EQ(callAndWait(methods, {6, "App", "Quiet", json::array()}), host::resolveScript(6));
}

}  // namespace
