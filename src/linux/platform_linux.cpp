// The Linux platform: which shell, which listener, which taskbar hiding.
//  - the shell: GTK 3 + WebKitGTK (gtk/), always on GTK's X11 backend;
//  - the listener: the session's (session_listener.hpp): evdev (evdev/) in a
//    Wayland session when a keyboard can be read, else X RECORD (x11/);
//  - taskbar hiding: the EWMH state on the X server (x11/).
// Lines begin with "[Linux] ".
#include <memory>
#include <string>
#include <utility>

#include "core/platform.hpp"
#include "core/taskbar.hpp"
#include "gtk/shell_gtk.hpp"
#include "session_listener.hpp"
#include "x11/keyboard_x11.hpp"

Platform nativePlatform() {
  return {"[Linux] ",
          [] { return linuxinput::newSessionKeyboardManager([] { return std::make_shared<X11KeyboardManager>(); }); },
          [](std::string title) { startX11TaskbarHiding(std::move(title)); }, shell::runGtk};
}
