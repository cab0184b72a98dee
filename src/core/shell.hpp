// The desktop application shell: what the host asks of the window and web view
// that show the page. Platform-neutral; one backend per platform
// (linux/gtk/, windows/) runs it (Platform::runShell), with the page host
// (page_host.hpp) as the context it hands to the callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.hpp"
#include "assets.hpp"

namespace shell {

// One monitor, in the order the system enumerates them. Sizes are physical
// pixels of the monitor's full rectangle (docked bars included).
struct Screen {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool isCurrent = false;  // holds the window
  bool isPrimary = false;
};

struct ScreenList {
  std::vector<Screen> screens;
  Error error;
};

// The shell context: the handle through which the host reaches the running
// shell. Valid for the whole run. Every operation may be called from any
// thread; all but screens() queue their work for the UI thread and return at
// once, screens() waits for the UI thread's answer.
class Context {
 public:
  virtual ~Context() = default;

  // Ends the message loop; the pending run() then returns without an error.
  virtual void quit() = 0;
  virtual ScreenList screens() = 0;
  // Moves the window (without resizing it) so that its top-left corner lies
  // x, y physical pixels from the top-left corner of the work area of the
  // monitor that holds most of the window.
  virtual void setPosition(std::int64_t x, std::int64_t y) = 0;
  // Runs `script` in the page as it stands, byte for byte.
  virtual void runScript(std::string script) = 0;
  // Delivers the named event to the page's subscribers; `args` is a JSON
  // array whose elements become the handler's arguments.
  virtual void emit(std::string name, nlohmann::json args) = 0;
};

// A method the page may call through the method bridge, as
// `App.<name>(...)`. `params` gives the JSON type of each parameter; a call
// whose arguments do not match them is rejected before `invoke` runs.
// `invoke` runs on a task of its own and returns the result; a method
// without one returns nothing, and the page's promise resolves with no value.
struct BoundMethod {
  enum class Param { String, Number, Boolean };
  std::string name;
  std::vector<Param> params;
  std::function<std::optional<nlohmann::json>(const nlohmann::json& args)> invoke;
};

struct MenuItem {
  std::string label;
  std::string accelerator;        // e.g. "CmdOrCtrl+Q"; empty for none
  std::function<void()> action;   // runs on the UI thread
  std::vector<MenuItem> submenu;  // non-empty for a submenu
};

// The words of the tray icon's menu.
struct TrayLabels {
  std::string show;   // the toggle while the window is hidden
  std::string hide;   // the toggle while it is shown
  std::string about;
  std::string close;
};

// The icon in the system tray (the notification area) and its menu: show or
// hide the window, the page's About dialog, Close (host/tray.hpp).
struct TrayOptions {
  std::string tooltip;      // the icon's name; empty: no icon
  std::string aboutScript;  // what the About item runs in the page, the window shown first
  std::function<void()> quit;  // the Close item; runs on the UI thread
  TrayLabels labels;
};

// A point from the top-left corner of a screen's work area, in physical pixels.
struct Spot {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Where the window starts on `screen`.
using StartSpot = std::function<Spot(const Screen& screen)>;

struct Options {
  std::string title;
  int width = 0;   // logical (device-independent) pixels
  int height = 0;
  bool frameless = false;
  bool alwaysOnTop = false;
  bool transparentWebView = false;
  bool translucentWindow = false;
  std::vector<MenuItem> menu;
  const AssetSet* assets = nullptr;  // the page; index.html is the start page
  // Name and value of the inherited custom style property that marks where a
  // press and move drags the window.
  std::string dragProperty;
  std::string dragValue;
  std::string boundObject;  // the name the page reaches the methods by ("App")
  std::vector<BoundMethod> methods;
  TrayOptions tray;
  // Where a window left mostly off the screens comes back to on the primary
  // screen (host/on_screen.hpp); empty: the work area's top-left corner.
  StartSpot startSpot;
  // Run once on a task of their own: startup before the first load is
  // served, domReady after every completed load.
  std::function<void(Context&)> onStartup;
  std::function<void(Context&)> onDomReady;
  // The user's session ends (sign-out, restart, shut-down) and the run ends
  // with it. On the UI thread, before the window goes; the process may be
  // ended at any moment after the run has returned.
  std::function<void()> onSessionEnd;
};

}  // namespace shell
