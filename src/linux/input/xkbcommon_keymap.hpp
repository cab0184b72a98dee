// A keyboard layout compiled by libxkbcommon from its names (rules, model,
// layout, variant, options) and the XKB data installed on the system: for
// the evdev listener where no X server tells the session's keymap, and for
// tests, which compile real layouts as fixtures.
#pragma once

#include <optional>
#include <string>

#include "layout_keys.hpp"

namespace pocorin::linux::input {

struct KeymapNames {
  // Empty fields take libxkbcommon's defaults: the XKB_DEFAULT_RULES,
  // _MODEL, _LAYOUT, _VARIANT and _OPTIONS variables, else evdev, pc105, us.
  std::string rules, model, layout, variant, options;
};

// The keys of the named keymap for each of its groups; nothing when it
// cannot be compiled (unknown names, no XKB data).
std::optional<LayoutKeys> compileLayoutKeys(const KeymapNames& names);

// The layout names libxkbcommon would use for `names` ("de", "us,ru").
std::string effectiveLayout(const KeymapNames& names);

}  // namespace pocorin::linux::input
