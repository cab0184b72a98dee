// Work for the UI thread, queued from any thread and run there in order, the
// same for every backend. The backend brings only the wake-up: `wake` asks
// its loop to call runPending() soon (an idle source, a posted message). It
// is called when work arrives at an empty queue, so that a burst of posts
// costs one wake-up.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace pocorin::host {

class UiQueue {
 public:
  // Starts taking work (UI thread, before anyone posts).
  void open(std::function<void()> wake);
  // Any thread: queues `task`; false, and the task dropped, unless open.
  bool post(std::function<void()> task);
  // UI thread: runs what is queued; a task that throws is reported and the
  // rest still run (nothing escapes into the loop that called this).
  void runPending();
  // UI thread: refuses new work, then runs what is left.
  void close();

 private:
  std::mutex lock_;
  std::function<void()> wake_;  // empty while closed
  std::vector<std::function<void()>> tasks_;
  bool woken_ = false;  // a wake-up is on its way
};

}  // namespace pocorin::host
