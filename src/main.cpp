// Pocorin: a black kitten that slaps a wooden block at every key press and
// every left click on the desktop. The entry builds the App, the menu and the
// window options and hands them to the desktop application shell.
#include "app.hpp"
#include "diag.hpp"
#include "shell/shell.hpp"

int main() {
  (void)keyNames();  // built once, before the shell starts
  static App app;    // lives for the whole run

  shell::Options options;
  options.title = kWindowTitle;
  options.width = kWindowSize;
  options.height = kWindowSize;
  options.frameless = true;
  options.alwaysOnTop = true;
  options.transparentWebView = true;
  options.translucentWindow = true;
  options.menu = {{"Menu", "", nullptr, {{"关闭", "CmdOrCtrl+Q", [] {
                                            if (auto* ctx = app.ctx()) ctx->quit();
                                          }, {}}}}};
  options.assets = &shell::frontendAssets();
  options.dragProperty = "--pocorin-drag";
  options.dragValue = "drag";
  options.boundObject = "App";
  options.methods = app.boundMethods();
  options.onStartup = [](shell::Context& ctx) { app.startup(ctx); };
  options.onDomReady = [](shell::Context& ctx) { app.domReady(ctx); };

  if (Error error = shell::run(options)) diag::errorLine("Error: " + *error);
  return 0;
}
