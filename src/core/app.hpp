// App: the host's one application record. It stores the shell context, runs
// the ready sequence after each page load, owns the global input listener and
// offers the four methods the page may call.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "keyboard.hpp"
#include "platform.hpp"
#include "shell.hpp"

inline constexpr const char* kWindowTitle = "Pocorin";
inline constexpr int kWindowSize = 300;

class App {
 public:
  explicit App(Platform platform = nativePlatform());

  // Shell callbacks.
  void startup(shell::Context& ctx);
  void domReady(shell::Context& ctx);

  // Methods the page may call.
  std::string Greet(const std::string& name) const;
  void QuitApp();
  void OpenDevTools();
  nlohmann::json GetScreenInfo();

  // The four methods above as the method bridge publishes them.
  std::vector<shell::BoundMethod> boundMethods();

  // What the shell is run with: the window, the menu ("Menu" > "关闭",
  // Ctrl+Q), the embedded page, the drag property, the bound methods, the
  // tray's menu, the start spot and the callbacks, all referring to this App.
  shell::Options shellOptions();

  // Creates, records and starts a new listener; a listener started by an
  // earlier run of the ready sequence is stopped first, so that every input
  // is reported once. The first call also starts following the focus: a key
  // heard while a password field has it reaches the page as "key:hidden",
  // without its name.
  void startGlobalKeyListener();
  void hideFromTaskbarImpl();

  shell::Context* ctx() const { return ctx_.load(std::memory_order_acquire); }
  std::shared_ptr<KeyboardManager> keyboardManager() const;

 private:
  std::shared_ptr<KeyboardManager> replaceKeyboardManager(std::shared_ptr<KeyboardManager> next);

  Platform platform_;
  std::atomic<shell::Context*> ctx_{nullptr};
  mutable std::mutex managerLock_;
  std::shared_ptr<KeyboardManager> keyboardManager_;
  std::once_flag followingFocus_;
  std::shared_ptr<PasswordFocus> passwordFocus_;  // set once, before the first listener starts
};

// Where the window goes on a screen of physical size width x height,
// relative to the work area: right of centre by 100 pixels.
shell::Spot windowSpotFor(std::int64_t width, std::int64_t height);
