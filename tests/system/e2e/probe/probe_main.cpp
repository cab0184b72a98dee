// A test aid for tests/system/e2e: the real GTK shell around a probe page (page/)
// instead of the kitten. The page checks what the shell promises it (the
// runtime, the bridge, the event encoding, the Content-Security-Policy, the
// asset scheme, the navigation lock) and reports through the bound method
// Report, which prints "probe: <text>". Each ready callback prints
// "ready <n>"; after the second load the page quits the run.
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/diag.hpp"
#include "core/assets.hpp"
#include "core/shell.hpp"
#include "linux/gtk/shell_gtk.hpp"

namespace shell {
const AssetSet& probeAssets();  // generated from page/
const AssetSet& windowIconAssets() {  // the probe runs without an icon
  static const AssetSet none(std::span<const Asset>{});
  return none;
}
}  // namespace shell

namespace {
std::atomic<shell::Context*> context{nullptr};
std::atomic<int> loads{0};
}  // namespace

int main() {
  using Param = shell::BoundMethod::Param;
  using nlohmann::json;
  shell::Options options;
  options.title = "Pocorin probe";
  options.width = 300;
  options.height = 300;
  options.frameless = true;
  options.alwaysOnTop = true;
  options.transparentWebView = true;
  options.translucentWindow = true;
  options.assets = &shell::probeAssets();
  options.dragProperty = "--pocorin-drag";
  options.dragValue = "drag";
  options.boundObject = "App";
  options.methods = {
      {"Greet", {Param::String}, [](const json& args) -> json { return "Hello " + args[0].get<std::string>(); }},
      {"Add", {Param::Number, Param::Number}, [](const json& args) -> json {
         return args[0].get<double>() + args[1].get<double>();
       }},
      {"Fail", {}, [](const json&) -> json { throw std::runtime_error("it failed"); }},
      {"Nothing", {}, [](const json&) -> std::optional<json> { return std::nullopt; }},
      {"Report", {Param::String}, [](const json& args) -> json {
         diag::line("probe: " + args[0].get<std::string>());
         return nullptr;
       }},
  };
  options.onStartup = [](shell::Context& ctx) {
    // The UI thread answers while start-up runs.
    shell::ScreenList list = ctx.screens();
    diag::line("startup screens: " + std::to_string(list.screens.size()) + (list.error ? " " + *list.error : ""));
    context.store(&ctx);
  };
  options.onDomReady = [](shell::Context& ctx) {
    int load = ++loads;
    diag::line("ready " + std::to_string(load) + (context.load() == &ctx ? "" : " (another context)"));
    // Text that must arrive as it is: quotes, a backslash, a line break,
    // a script end tag and characters beyond ASCII.
    // A local listener the page must not reach (tests/system/e2e runs it).
    const char* listener = std::getenv("POCORIN_PROBE_LISTENER");
    if (load == 1 && listener) ctx.emit("listener", json::array({listener}));
    if (load == 1) ctx.emit("probe", json::array({"it's \"a\" \\ </script>\n\u529f\u5fb7", 42, nullptr}));
    if (load == 2) ctx.emit("again", json::array());
  };
  if (Error error = shell::runGtk(options)) diag::errorLine("Error: " + *error);
  return 0;
}
