#include "page_host.hpp"

#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "core/diag.hpp"

namespace shell {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr const char* kNotRunning = "the shell is not running";

// Runs a host callback; what it throws ends there, with a line that names
// the callback (never anything the callback saw).
void guarded(const char* what, const std::function<void()>& callback) {
  try {
    callback();
  } catch (const std::exception& failure) {
    diag::line(std::string(what) + " failed: " + failure.what());
  } catch (...) {
    diag::failed(what);
  }
}

// A task of its own; on a system that cannot start a thread, on this one.
void onTaskOfItsOwn(std::function<void()> task) {
  try {
    std::thread(task).detach();
  } catch (const std::system_error&) {
    task();
  }
}

}  // namespace

void PageBackend::deliver(std::string message, Clock::time_point) {
  evaluate(bridge::deliverScript(message));
}

PageHost::PageHost(const Options& options, PageBackend& backend, PageWatch* watch)
    : options_(options),
      backend_(backend),
      watch_(watch),
      bridge_(options.boundObject, options.methods),
      uiThread_(std::this_thread::get_id()) {
  collectAccelerators(options_.menu);
  // Until start() there is no start-up to wait for.
  std::promise<void> none;
  none.set_value();
  startupDone_ = none.get_future().share();
}

void PageHost::collectAccelerators(const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (auto keys = parseAccelerator(item.accelerator); keys && item.action) {
      accelerators_.push_back({*keys, item.action});
    }
    collectAccelerators(item.submenu);
  }
}

// --- the context ---------------------------------------------------------------

void PageHost::quit() {
  backend_.post([this] { backend_.quit(); });
}

ScreenList PageHost::screens() {
  if (onUiThread()) return backend_.listScreens();
  auto answer = std::make_shared<std::promise<ScreenList>>();
  auto future = answer->get_future();
  if (finished_.load() || !backend_.post([this, answer] { answer->set_value(backend_.listScreens()); })) {
    return {{}, kNotRunning};
  }
  // A loop that ends first never answers.
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (finished_.load()) return {{}, kNotRunning};
  }
  return future.get();
}

void PageHost::setPosition(std::int64_t x, std::int64_t y) {
  backend_.post([this, x, y] { backend_.setPosition(x, y); });
}

void PageHost::runScript(std::string script) {
  backend_.post([this, script = std::move(script)] { backend_.evaluate(script); });
}

void PageHost::emit(std::string name, nlohmann::json args) {
  if (watch_) watch_->eventAsked(name);
  backend_.post([this, message = bridge::eventMessage(name, args), sent = PageBackend::Clock::now()]() mutable {
    backend_.deliver(std::move(message), sent);
  });
}

// --- the run -----------------------------------------------------------------------

void PageHost::start() {
  if (startRequested_) return;
  startRequested_ = true;
  auto done = std::make_shared<std::promise<void>>();
  startupDone_ = done->get_future().share();
  onTaskOfItsOwn([this, done] {
    if (options_.onStartup) guarded("startup", [this] { options_.onStartup(*this); });
    // The UI thread learns of it in its loop (a loop already over needs
    // nothing more), the ready tasks from the future: the last use of this.
    backend_.post([this] { started(); });
    done->set_value();
  });
}

void PageHost::started() {
  if (started_) return;
  started_ = true;
  std::vector<std::string> held = std::move(held_);
  held_.clear();
  for (const std::string& text : held) dispatch(text);
}

void PageHost::finish() { finished_.store(true); }

void PageHost::pageMessage(std::string_view text) {
  if (watch_ && watch_->takeMessage(text)) return;
  if (!started_ && held_.size() < kMaxHeldMessages) {
    held_.emplace_back(text);
    return;
  }
  dispatch(text);
}

void PageHost::dispatch(std::string_view text) {
  std::visit(Overloaded{
                 [this](const bridge::Call& call) {
                   bridge_.call(call, [this](std::string script) { runScript(std::move(script)); });
                 },
                 [this](const bridge::Quit&) { backend_.quit(); },
                 [this](const bridge::Drag&) { backend_.beginMove(); },
                 [this](const bridge::Resize& resize) { backend_.beginResize(resize.edge); },
                 [this](const bridge::Invalid& invalid) {
                   if (invalid.id) backend_.evaluate(bridge::rejectScript(*invalid.id, invalid.error));
                 },
             },
             bridge::parse(text));
}

void PageHost::loadCompleted() {
  reloadsSinceLoad_ = 0;
  showOnce();
  if (!options_.onDomReady) return;
  onTaskOfItsOwn([this, done = startupDone_] {
    done.wait();
    guarded("domReady", [this] { options_.onDomReady(*this); });
  });
}

bool PageHost::reloadAfterLostRenderer() {
  if (reloadsSinceLoad_ >= kMaxReloads) return false;
  ++reloadsSinceLoad_;
  return true;
}

void PageHost::showOnce() {
  if (shown_) return;
  shown_ = true;
  backend_.show();
}

bool PageHost::keyDown(std::uint32_t vk, Modifiers held, bool repeat) {
  for (const MenuAccelerator& accelerator : accelerators_) {
    // A held accelerator's repeats are swallowed as well.
    if (fires(accelerator.keys, vk, held, false)) {
      if (!repeat) accelerator.action();
      return true;
    }
  }
  return false;
}

}  // namespace shell
