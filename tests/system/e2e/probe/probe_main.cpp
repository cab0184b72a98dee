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

using namespace pocorin;

namespace pocorin::core {
const AssetSet& probeAssets();  // generated from page/
}  // namespace pocorin::core
namespace pocorin::linux::gtk {
const core::AssetSet& windowIconAssets() {  // the probe runs without an icon
  static const core::AssetSet none(std::span<const core::Asset>{});
  return none;
}
}  // namespace pocorin::linux::gtk

namespace {
std::atomic<core::Context*> context{nullptr};
std::atomic<int> loads{0};
}  // namespace

int main() {
  using Param = core::BoundMethod::Param;
  using nlohmann::json;
  core::Options options;
  options.title = "Pocorin probe";
  options.width = 300;
  options.height = 300;
  options.frameless = true;
  options.alwaysOnTop = true;
  options.transparentWebView = true;
  options.translucentWindow = true;
  options.assets = &core::probeAssets();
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
         core::printLine("probe: " + args[0].get<std::string>());
         return nullptr;
       }},
  };
  options.onStartup = [](core::Context& ctx) {
    // The UI thread answers while start-up runs.
    core::ScreenList list = ctx.screens();
    core::printLine("startup screens: " + std::to_string(list.screens.size()) + (list.error ? " " + *list.error : ""));
    context.store(&ctx);
  };
  options.onDomReady = [](core::Context& ctx) {
    int load = ++loads;
    core::printLine("ready " + std::to_string(load) + (context.load() == &ctx ? "" : " (another context)"));
    // Text that must arrive as it is: quotes, a backslash, a line break,
    // a script end tag and characters beyond ASCII.
    // A local listener the page must not reach (tests/system/e2e runs it).
    const char* listener = std::getenv("POCORIN_PROBE_LISTENER");
    if (load == 1 && listener) ctx.emit("listener", json::array({listener}));
    if (load == 1) ctx.emit("probe", json::array({"it's \"a\" \\ </script>\n\u529f\u5fb7", 42, nullptr}));
    if (load == 2) ctx.emit("again", json::array());
  };
  if (core::Error error = linux::gtk::runGtk(options)) core::printErrorLine("Error: " + *error);
  return 0;
}
