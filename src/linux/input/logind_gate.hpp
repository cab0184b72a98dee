// The privacy gate of the evdev listener: input counts only while our login
// session is active and not locked, as logind says (the Session's Active and
// LockedHint properties over D-Bus, through GIO). Another user's typing on a
// switched-to session, or a password typed at the lock screen, never reaches
// the page.
//
// The gate follows the properties on a thread of its own (a GLib main loop
// with its own context). Without a login manager to ask (no system bus, no
// logind, or this process in no session) there is no session to guard and
// the gate stays open, and problem() says why.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace pocorin::linux::input {

class LogindGate {
 public:
  // `busAddress`: the D-Bus address of the bus that serves logind; empty for
  // the system bus. `sessionPath`: the session's object path; empty to ask
  // logind for this process's session.
  explicit LogindGate(std::string busAddress = {}, std::string sessionPath = {});
  LogindGate(const LogindGate&) = delete;
  LogindGate& operator=(const LogindGate&) = delete;
  // Never destroyed while the program runs (its thread keeps a reference).
  ~LogindGate();

  // Whether input may be heard now; cheap, from any thread.
  bool allowed() const { return state_->allowed.load(std::memory_order_relaxed); }
  // Whether a session's properties are being followed.
  bool following() const { return state_->following.load(); }
  // Why not, when not: "no system bus", "no login session of this program".
  std::string problem() const { return state_->problem; }

  // The process's gate on the system bus, made at first use.
  static LogindGate& forProcess();

  struct State {
    std::atomic<bool> allowed{true};
    std::atomic<bool> following{false};
    std::string problem;  // written once, before the constructor returns
  };

 private:
  struct Loop;
  std::shared_ptr<State> state_;
  std::shared_ptr<Loop> loop_;
};

}  // namespace pocorin::linux::input
