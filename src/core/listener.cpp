#include "listener.hpp"

namespace pocorin::core {

namespace {

void print(std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += text;
  printLine(line);
}

}  // namespace

void printKeyListenerStarting(std::string_view prefix) { print(prefix, "Starting global key listener..."); }

void printMouseListenerStarting(std::string_view prefix) {
  print(prefix, "Starting global mouse listener (outside app window)...");
}

void printStopped(std::string_view prefix) { print(prefix, "Global key/mouse listener stopped"); }

void StartReport::report(Error outcome) {
  std::lock_guard guard(lock_);
  if (reported_) return;
  reported_ = true;
  outcome_ = std::move(outcome);
  arrived_.notify_all();
}

Error StartReport::await() {
  std::unique_lock guard(lock_);
  arrived_.wait(guard, [this] { return reported_; });
  return outcome_;
}

void DeliveryGuard::close() {
  if (delivering_.load() == std::this_thread::get_id()) {
    open_ = false;  // from inside a callback, which holds the lock
    return;
  }
  std::lock_guard guard(lock_);
  open_ = false;
}

}  // namespace pocorin::core
