// The system's keyboard layout, as the system's locale service
// (org.freedesktop.locale1 on the system bus: its X11Layout, X11Model,
// X11Variant and X11Options, which desktops' settings and Debian's
// /etc/default/keyboard feed) gives it. For the evdev listener where no X
// server tells the session's own keymap.
#pragma once

#include <optional>
#include <string>

#include "xkbcommon_keymap.hpp"

namespace pocorin::linux::input {

// Nothing when the service is not there, says nothing or names no layout.
// `busAddress`: a bus to ask instead of the system bus (tests). Blocks for at
// most a second.
std::optional<KeymapNames> systemKeymapNames(const std::string& busAddress = {});

}  // namespace pocorin::linux::input
