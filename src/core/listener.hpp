// What every global input listener does the same way, whatever hears the
// desktop for it (X RECORD, evdev, low-level hooks): its lines, the report of
// its start, and how its callbacks are delivered and stopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "diag.hpp"
#include "error.hpp"

namespace pocorin::core {

// "<prefix>Starting global key listener...", "<prefix>Starting global mouse
// listener (outside app window)...", "<prefix>Global key/mouse listener stopped".
void printKeyListenerStarting(std::string_view prefix);
void printMouseListenerStarting(std::string_view prefix);
void printStopped(std::string_view prefix);

// A listener thread's one report of how its start went: the first report
// counts, and Start waits for it.
class StartReport {
 public:
  void report(Error outcome);
  Error await();

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  bool reported_ = false;
  Error outcome_;
};

// Hands the listener's events to its callbacks until it is closed. No
// callback starts once close() has returned; called from inside a callback,
// close() returns at once and that callback is the last. A callback that
// throws loses its one event (reported as `what`), and the listener goes on.
class DeliveryGuard {
 public:
  explicit DeliveryGuard(std::string what) : what_(std::move(what)) {}

  template <class Call>
  void deliver(Call&& call) {
    std::lock_guard guard(lock_);
    if (!open_) return;
    delivering_ = std::this_thread::get_id();
    try {
      call();
    } catch (...) {
      printFailed(what_);
    }
    delivering_ = std::thread::id();
  }

  // Any thread, any number of times.
  void close();
  bool isOpen() const { return open_; }

 private:
  std::string what_;
  std::mutex lock_;  // held while a callback runs
  std::atomic<bool> open_{true};
  std::atomic<std::thread::id> delivering_{};
};

}  // namespace pocorin::core
