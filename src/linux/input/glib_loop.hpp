// A GLib main loop on a thread of its own, as the login session's gate and
// the follower of focus each run one for their D-Bus connection: started and
// waited for until it is set up, and asked to quit from any thread.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pocorin::linux::input {

// Starts `run` on a detached thread and waits until it has set itself up
// (`loop->setUp` under `loop->lock`, `loop->ready` notified); false, with
// nothing started, when no thread can be had.
template <class Loop, class Run>
bool startLoopThread(const std::shared_ptr<Loop>& loop, Run run) {
  try {
    std::thread(std::move(run)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock guard(loop->lock);
  loop->ready.wait(guard, [&] { return loop->setUp; });
  return true;
}

// Asks the loop on `context` to quit: queued on its context, so that a loop
// not running yet quits too. The thread then ends and releases what it holds.
inline void quitLoopOn(GMainContext* context, GMainLoop* loop) {
  g_main_context_invoke(
      context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop);
}

}  // namespace pocorin::linux::input
