// Follows the keyboard focus on the accessibility bus (AT-SPI) and tells
// whether the focused object is a password field (role "password text").
//
// It speaks AT-SPI's D-Bus protocol through GIO on a connection and a GLib
// main loop of its own, on a thread of its own: libatspi keeps one
// connection for the whole process, which GTK's own accessibility bridge in
// this process already uses and dispatches on the UI thread.
//
// What it hears: the "focused" state changes of every accessible program
// (org.a11y.atspi.Event.Object.StateChanged with "focused", asked of the
// registry), matched on the bus, so the thread wakes only when the focus
// moves; each newly focused object's role is asked once. A password field
// counts as focused from its focus event until it loses the focus or its
// program leaves the bus; while its role is being asked the answer is yes.
// Programs that expose no accessibility (terminals among them) send no
// events of their own: moving to one, the answer is no once the program
// left behind announces that its field lost the focus.
#pragma once

#include <memory>
#include <string>

#include "core/password_focus.hpp"

namespace linuxa11y {

class AtspiPasswordFocus final : public FollowedPasswordFocus {
 public:
  // `busAddress`: the accessibility bus; empty to find it as AT-SPI programs
  // do ($AT_SPI_BUS_ADDRESS, else org.a11y.Bus on the session bus). Returns
  // once it follows the focus, or knows it cannot.
  explicit AtspiPasswordFocus(std::string busAddress = {});
  AtspiPasswordFocus(const AtspiPasswordFocus&) = delete;
  AtspiPasswordFocus& operator=(const AtspiPasswordFocus&) = delete;
  ~AtspiPasswordFocus() override;

  // problem(), when the focus is not followed: "no accessibility bus", "no
  // accessibility registry".

 private:
  struct Loop;
  std::shared_ptr<Loop> loop_;
};

}  // namespace linuxa11y
