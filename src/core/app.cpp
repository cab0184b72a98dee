#include "app.hpp"

#include <utility>

#include "diag.hpp"

namespace {
constexpr const char* kDevToolsScript =
    "if (window.chrome && window.chrome.webview) { window.chrome.webview.openDevTools(); }";
// The page's own About dialog (its showAboutDialog), for the tray's item.
constexpr const char* kAboutScript = "if (typeof showAboutDialog === 'function') { showAboutDialog(); }";
}

shell::Spot windowSpotFor(std::int64_t width, std::int64_t height) {
  // Integer division truncates toward zero: a 299-pixel screen gives 100.
  return {(width - kWindowSize) / 2 + 100, (height - kWindowSize) / 2};
}

App::App(Platform platform) : platform_(std::move(platform)) {}

void App::startup(shell::Context& ctx) { ctx_.store(&ctx, std::memory_order_release); }

void App::domReady(shell::Context& ctx) {
  shell::ScreenList list = ctx.screens();
  if (list.error || list.screens.empty()) {
    diag::line("Failed to get screen info: " + errorText(list.error));
    return;
  }
  const shell::Screen& first = list.screens.front();
  const shell::Spot spot = windowSpotFor(first.width, first.height);
  ctx.setPosition(spot.x, spot.y);
  hideFromTaskbarImpl();
  startGlobalKeyListener();
}

std::string App::Greet(const std::string& name) const { return "Hello " + name + ", It's show time!"; }

void App::QuitApp() {
  if (auto manager = keyboardManager()) (void)manager->Stop();
  if (auto* context = ctx()) context->quit();
}

void App::OpenDevTools() {
  if (auto* context = ctx()) context->runScript(kDevToolsScript);
}

nlohmann::json App::GetScreenInfo() {
  auto* context = ctx();
  if (!context) return {{"success", false}, {"error", "no shell context"}};
  shell::ScreenList list = context->screens();
  if (list.error) return {{"success", false}, {"error", *list.error}};
  if (list.screens.empty()) return {{"success", false}, {"error", "no screens found"}};
  const shell::Screen& first = list.screens.front();
  return {{"success", true}, {"width", first.width}, {"height", first.height}};
}

std::vector<shell::BoundMethod> App::boundMethods() {
  using Param = shell::BoundMethod::Param;
  return {
      {"Greet", {Param::String}, [this](const nlohmann::json& args) -> nlohmann::json {
         return Greet(args.at(0).get<std::string>());
       }},
      {"QuitApp", {}, [this](const nlohmann::json&) -> std::optional<nlohmann::json> {
         QuitApp();
         return std::nullopt;
       }},
      {"OpenDevTools", {}, [this](const nlohmann::json&) -> std::optional<nlohmann::json> {
         OpenDevTools();
         return std::nullopt;
       }},
      {"GetScreenInfo", {}, [this](const nlohmann::json&) -> nlohmann::json { return GetScreenInfo(); }},
  };
}

shell::Options App::shellOptions() {
  shell::Options options;
  options.title = kWindowTitle;
  options.width = kWindowSize;
  options.height = kWindowSize;
  options.frameless = true;
  options.alwaysOnTop = true;
  options.transparentWebView = true;
  options.translucentWindow = true;
  // The menu's quit does not stop the listener: the process ends right after.
  options.menu = {{"Menu", "", nullptr, {{"关闭", "CmdOrCtrl+Q", [this] {
                                            if (auto* context = ctx()) context->quit();
                                          }, {}}}}};
  options.assets = &shell::frontendAssets();
  options.dragProperty = "--pocorin-drag";
  options.dragValue = "drag";
  options.boundObject = "App";
  options.methods = boundMethods();
  // The tray's Close quits as the page's Close does: the listener stopped first.
  // The tray menu's words are the page's ("关于作者" and "关闭" in its menu).
  options.tray = {kWindowTitle, kAboutScript, [this] { QuitApp(); }, {"显示", "隐藏", "关于作者", "关闭"}};
  // A window brought back onto the screens goes where the ready sequence puts it.
  options.startSpot = [](const shell::Screen& screen) { return windowSpotFor(screen.width, screen.height); };
  options.onStartup = [this](shell::Context& context) { startup(context); };
  options.onDomReady = [this](shell::Context& context) { domReady(context); };
  // The session ends: the listener stops hearing the user at once (the
  // system would remove its hooks only when it ends the process).
  options.onSessionEnd = [this] {
    if (auto manager = keyboardManager()) (void)manager->Stop();
  };
  return options;
}

std::shared_ptr<KeyboardManager> App::keyboardManager() const {
  std::lock_guard guard(managerLock_);
  return keyboardManager_;
}

std::shared_ptr<KeyboardManager> App::replaceKeyboardManager(std::shared_ptr<KeyboardManager> next) {
  std::lock_guard guard(managerLock_);
  return std::exchange(keyboardManager_, std::move(next));
}

void App::startGlobalKeyListener() {
  auto manager = platform_.newKeyboardManager();
  if (auto previous = replaceKeyboardManager(manager)) (void)previous->Stop();
  std::call_once(followingFocus_, [this] {
    if (platform_.followPasswordFocus) passwordFocus_ = platform_.followPasswordFocus();
  });
  // The callbacks reach the page through App's own context, not the listener's.
  // The decision on a key's name is made here, before anything leaves the host.
  KeyCallback onKey = [this, focus = passwordFocus_](const std::string& name) {
    if (auto* context = ctx()) {
      KeyEvent event = keyEvent(name, focus.get());
      context->emit(event.name, std::move(event.args));
    }
  };
  MouseCallback onClick = [this] {
    if (auto* context = ctx()) context->emit("mouse:clicked", nlohmann::json::array());
  };
  if (Error error = manager->Start(ctx(), std::move(onKey), std::move(onClick))) {
    diag::line(platform_.linePrefix + "Failed to start key/mouse listener: " + *error);
  }
}

void App::hideFromTaskbarImpl() { platform_.hideFromTaskbar(kWindowTitle); }
