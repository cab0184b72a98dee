#include "ui_queue.hpp"

#include <utility>

#include "core/diag.hpp"

namespace pocorin::host {

void UiQueue::open(std::function<void()> wake) {
  std::lock_guard guard(lock_);
  wake_ = std::move(wake);
}

bool UiQueue::post(std::function<void()> task) {
  std::lock_guard guard(lock_);
  if (!wake_) return false;
  tasks_.push_back(std::move(task));
  if (!woken_) {
    woken_ = true;
    wake_();
  }
  return true;
}

void UiQueue::runPending() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard guard(lock_);
    tasks.swap(tasks_);
    woken_ = false;
  }
  for (auto& task : tasks) {
    try {
      task();
    } catch (...) {
      core::printFailed("a task of the UI thread");
    }
  }
}

void UiQueue::close() {
  {
    std::lock_guard guard(lock_);
    wake_ = nullptr;
  }
  runPending();
}

}  // namespace pocorin::host
