// The page host: the part of the desktop application shell that is the same
// on every platform. It is the shell context the host is given, and it owns
// what happens between the page and the host:
//  - the context operations, queued for the UI thread from any thread;
//  - the dispatch of the page's messages (method calls, window drag, edge
//    resize, quit) and the method bridge that answers the calls;
//  - the start-up rule: startup runs on a task of its own, and nothing of
//    the page reaches the host (no message, no ready callback) before it
//    has returned, so the context it stores is there for every reader;
//  - the first show after the first completed load, and domReady on a task
//    of its own after every completed load;
//  - the reload policy after a lost renderer;
//  - the menu accelerators.
// Beside it, written once too: the tray's menu and actions (tray.hpp) and
// keeping the window on a screen (on_screen.hpp).
// A backend (linux/gtk/, windows/) owns the window, the loop and the web view and
// implements PageBackend (page_backend.hpp): the few primitives the page host
// needs of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "accelerator.hpp"
#include "bridge.hpp"
#include "page_backend.hpp"
#include "page_watch.hpp"
#include "core/shell.hpp"

namespace shell {

class PageHost final : public Context {
 public:
  // On the UI thread. `watch` (may be null) hears of the events asked for
  // and takes the page's messages that are its own. Both outlive the page host.
  PageHost(const Options& options, PageBackend& backend, PageWatch* watch = nullptr);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Context: any thread.
  void quit() override;
  ScreenList screens() override;
  void setPosition(std::int64_t x, std::int64_t y) override;
  void runScript(std::string script) override;
  void emit(std::string name, nlohmann::json args) override;

  // The backend's side, on the UI thread.
  // The window and the web view exist and the start page is requested:
  // runs startup on a task of its own. Called once.
  void start();
  // The loop is over: whoever still waits for the UI thread stops waiting.
  void finish();
  // A message the page's own document posted (JSON text).
  void pageMessage(std::string_view text);
  // A page load completed: the first shows the window; each runs domReady.
  void loadCompleted();
  // Shows the window unless it is shown already (a page that cannot load).
  void showOnce();
  // The page's renderer (web process) ended and took the page with it: true
  // when the page is to be loaded again, at most kMaxReloads times without a
  // completed load in between (a page that keeps killing its renderer before
  // it has loaded is given up). Its next completed load runs domReady again.
  bool reloadAfterLostRenderer();
  static constexpr int kMaxReloads = 3;
  bool shown() const { return shown_; }
  // The options the run was started with (a copy the page host keeps).
  const Options& options() const { return options_; }
  // A key-down at the window: true when it belongs to a menu accelerator
  // (fired unless it is a repeat), so that the page must not see it.
  bool keyDown(std::uint32_t vk, Modifiers held, bool repeat);

  // Messages the page sent before startup returned are held, up to this
  // many; beyond it they are handled at once.
  static constexpr std::size_t kMaxHeldMessages = 256;

 private:
  struct MenuAccelerator {
    Accelerator keys;
    std::function<void()> action;
  };
  void collectAccelerators(const std::vector<MenuItem>& items);
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  void dispatch(std::string_view text);
  void started();

  const Options options_;
  PageBackend& backend_;
  PageWatch* watch_;
  bridge::MethodBridge bridge_;
  std::vector<MenuAccelerator> accelerators_;
  std::thread::id uiThread_;
  std::atomic<bool> finished_{false};
  std::shared_future<void> startupDone_;

  // UI thread only.
  bool startRequested_ = false;
  bool started_ = false;
  std::vector<std::string> held_;
  bool shown_ = false;
  int reloadsSinceLoad_ = 0;
};

}  // namespace shell
