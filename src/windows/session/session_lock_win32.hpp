// Whether the user's Windows session may be heard: not between
// WTS_SESSION_LOCK and WTS_SESSION_UNLOCK, nor while the session is
// disconnected from its terminal (console or remote). A message-only window
// of its own, on a thread of its own, registered with
// WTSRegisterSessionNotification, hears the changes; the listener's hook
// procedures read the answer (an atomic) and drop what they hear meanwhile.
#pragma once

#include <atomic>
#include <memory>
#include <string>

// The class name of the session watch's message-only window.
inline constexpr const wchar_t* kSessionWatchClass = L"PocorinSessionWatch";

class SessionLock {
 public:
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // True unless the session is locked or disconnected; cheap, from any thread.
  bool allowed() const { return !locked_.load(std::memory_order_relaxed) && !away_.load(std::memory_order_relaxed); }
  // Why changes cannot be heard, when they cannot ("no session notifications").
  std::string problem() const { return problem_; }

  // The process's watch, started at first use. Never destroyed.
  static SessionLock& forProcess();

  // What a WM_WTSSESSION_CHANGE with this code does to the answer.
  void change(unsigned code);

 private:
  SessionLock() = default;
  void run();
  std::atomic<bool> locked_{false};
  std::atomic<bool> away_{false};
  std::string problem_;
};
