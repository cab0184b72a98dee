// Whether the user's Windows session may be heard: not between
// WTS_SESSION_LOCK and WTS_SESSION_UNLOCK, nor while the session is
// disconnected from its terminal (console or remote). A message-only window
// of its own, on a thread of its own, registered with
// WTSRegisterSessionNotification, hears the changes; the listener's hook
// procedures read the answer (an atomic) and drop what they hear meanwhile.
//
// The same watch hears the system resume (RegisterSuspendResumeNotification
// with a callback: a message-only window gets no WM_POWERBROADCAST). After a
// resume and after an unlock Windows may have removed the listener's hooks,
// so both call `onHooksMayBeLost`.
//
// The watch's thread and window live in session_watch_win32.cpp; what a
// change does is decided here, on every host.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "windows/win32/win32.hpp"

// The class name of the session watch's message-only window.
inline constexpr const wchar_t* kSessionWatchClass = L"PocorinSessionWatch";

class SessionLock {
 public:
  SessionLock() = default;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // True unless the session is locked or disconnected; cheap, from any thread.
  bool allowed() const { return !locked_.load(std::memory_order_relaxed) && !away_.load(std::memory_order_relaxed); }
  // Why changes cannot be heard, when they cannot ("no session notifications").
  std::string problem() const { return problem_; }

  // The process's watch, started at first use with `onHooksLost` as its
  // onHooksMayBeLost (later calls' arguments are ignored). Never destroyed.
  static SessionLock& forProcess(std::function<void(bool afterResume)> onHooksLost = {});

  // What a WM_WTSSESSION_CHANGE with this code does to the answer; an
  // unlock also calls onHooksMayBeLost.
  void change(unsigned code);
  // A suspend-resume notification of this type (PBT_...): after a resume
  // (PBT_APMRESUMEAUTOMATIC, which every resume brings) onHooksMayBeLost.
  void powerChange(unsigned type);

  // Set before the watch hears anything; called on the watch's threads.
  std::function<void(bool afterResume)> onHooksMayBeLost;

 private:
  void run();
  void hooksMayBeLost(bool afterResume);
  std::atomic<bool> locked_{false};
  std::atomic<bool> away_{false};
  std::string problem_;
};
