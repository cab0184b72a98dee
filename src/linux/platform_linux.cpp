// The Linux platform: which shell, which listener, which taskbar hiding.
//  - the shell: GTK 3 + WebKitGTK (gtk/), always on GTK's X11 backend;
//  - the listener: the session's (session_listener.hpp): evdev (evdev/) in a
//    Wayland session when a keyboard can be read, else X RECORD (x11/);
//  - taskbar hiding: the EWMH state on the X server (x11/);
//  - password fields: the focus followed on the accessibility bus (a11y/);
//    without one, one line says that they cannot be recognised.
// Lines begin with "[Linux] ".
#include <memory>
#include <string>
#include <utility>

#include "a11y/password_focus_atspi.hpp"
#include "core/diag.hpp"
#include "core/platform.hpp"
#include "core/taskbar.hpp"
#include "gtk/shell_gtk.hpp"
#include "session_listener.hpp"
#include "x11/keyboard_x11.hpp"  // startX11TaskbarHiding

namespace pocorin {

core::Platform core::nativePlatform() {
  return {"[Linux] ",
          [] { return linux::newSessionKeyboardManager(); },
          [](std::string title) { linux::x11::startX11TaskbarHiding(std::move(title)); }, linux::gtk::runGtk,
          []() -> std::shared_ptr<core::PasswordFocus> {
            auto focus = std::make_shared<linux::a11y::AtspiPasswordFocus>();
            if (!focus->problem().empty()) core::printLine("[Linux] Password fields cannot be recognised: " + focus->problem());
            return focus;
          }};
}

}  // namespace pocorin
