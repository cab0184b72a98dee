// Where a backend keeps its shell: made in place, never destroyed, not even at
// exit. The host keeps a plain pointer to the shell's context, and detached
// tasks (the ready sequence, the input listener) may still reach it after the
// run returned or while the process exits.
#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace pocorin::host {

// A new `Shell` made from `args`, alive until the process ends. Any thread.
template <class Shell, class... Args>
Shell& keepForever(Args&&... args) {
  static std::mutex& lock = *new std::mutex;
  static std::deque<Shell>& shells = *new std::deque<Shell>;  // elements never move
  std::lock_guard guard(lock);
  return shells.emplace_back(std::forward<Args>(args)...);
}

}  // namespace pocorin::host
