#include "xkbcommon_keymap.hpp"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>

namespace pocorin::linux::input {

namespace {

struct ContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateFree {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

std::optional<LayoutKeys> compileLayoutKeys(const KeymapNames& names) {
  std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::nullopt;
  // A layout that does not compile is told in one line of ours.
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  const xkb_rule_names rules{orNull(names.rules), orNull(names.model), orNull(names.layout), orNull(names.variant),
                             orNull(names.options)};
  std::unique_ptr<xkb_keymap, KeymapFree> keymap(
      xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::nullopt;
  std::unique_ptr<xkb_state, StateFree> state(xkb_state_new(keymap.get()));
  if (!state) return std::nullopt;
  const unsigned groups = xkb_keymap_num_layouts(keymap.get());
  unsigned lockedGroup = ~0u;
  return LayoutKeys::fromKeymap(groups, [&](unsigned evdevCode, unsigned group) -> std::uint32_t {
    if (group != lockedGroup) {
      // The state knows each key's rule for a group beyond its own.
      xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
      lockedGroup = group;
    }
    const xkb_keycode_t keycode = evdevCode + kXkbKeycodeOffset;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID) return 0;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), keycode, layout, 0, &syms);
    return count > 0 ? syms[0] : 0;
  });
}

std::string effectiveLayout(const KeymapNames& names) {
  if (!names.layout.empty()) return names.layout;
  const char* fromEnvironment = std::getenv("XKB_DEFAULT_LAYOUT");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "us";
}

}  // namespace pocorin::linux::input
