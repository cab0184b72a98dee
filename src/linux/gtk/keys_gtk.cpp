// The GTK backend's keys (see shell_gtk.hpp for the other parts): a key
// typed at the window is a menu accelerator (key-down only, auto-repeat
// swallowed; matched by the page host), a browser shortcut (dropped), or
// handed to the page as the keydown it would have seen. The web view never
// takes the keyboard focus, so every key comes here first.
#include "shell_gtk.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/diag.hpp"

namespace pocorin::linux::gtk {

namespace {

constexpr guint kModifierMask = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;

// The virtual-key code of a (lower-case) key for the accelerators: letters,
// digits and F1..F24.
std::optional<std::uint32_t> vkForKeyval(guint keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<std::uint32_t>('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<std::uint32_t>('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return static_cast<std::uint32_t>(0x70 + (keyval - GDK_KEY_F1));
  return std::nullopt;
}

// Shortcuts a browser would act on; the page never needs them.
bool isBrowserShortcut(guint keyval, guint modifiers) {
  switch (keyval) {
    case GDK_KEY_F3: case GDK_KEY_F5: case GDK_KEY_F7: case GDK_KEY_F11: case GDK_KEY_F12:
    case GDK_KEY_Print: case GDK_KEY_Refresh: case GDK_KEY_Reload: case GDK_KEY_Back: case GDK_KEY_Forward:
    case GDK_KEY_Search: case GDK_KEY_ZoomIn: case GDK_KEY_ZoomOut:
      return true;
    default:
      break;
  }
  if (modifiers & GDK_MOD1_MASK) {
    if (keyval == GDK_KEY_Left || keyval == GDK_KEY_Right || keyval == GDK_KEY_Home) return true;
  }
  if (modifiers & GDK_CONTROL_MASK) {
    switch (keyval) {
      case GDK_KEY_r: case GDK_KEY_f: case GDK_KEY_g: case GDK_KEY_p: case GDK_KEY_s: case GDK_KEY_o:
      case GDK_KEY_u: case GDK_KEY_n: case GDK_KEY_t: case GDK_KEY_w: case GDK_KEY_i: case GDK_KEY_j:
      case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_minus: case GDK_KEY_underscore: case GDK_KEY_0:
      case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert:
        return true;
      default:
        break;
    }
  }
  return false;
}

// A key's name as a page's keydown would carry it: the character it types,
// else the name of a common key, else "Unidentified".
std::string domKeyName(guint keyval) {
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character >= 0x20 && character != 0x7f) {
    gchar utf8[8] = {};
    g_unichar_to_utf8(character, utf8);
    return utf8;
  }
  static constexpr std::pair<guint, std::string_view> names[] = {
      {GDK_KEY_Escape, "Escape"},     {GDK_KEY_Return, "Enter"},      {GDK_KEY_KP_Enter, "Enter"},
      {GDK_KEY_Tab, "Tab"},           {GDK_KEY_ISO_Left_Tab, "Tab"},  {GDK_KEY_BackSpace, "Backspace"},
      {GDK_KEY_Delete, "Delete"},     {GDK_KEY_Left, "ArrowLeft"},    {GDK_KEY_Right, "ArrowRight"},
      {GDK_KEY_Up, "ArrowUp"},        {GDK_KEY_Down, "ArrowDown"},    {GDK_KEY_Home, "Home"},
      {GDK_KEY_End, "End"},           {GDK_KEY_Page_Up, "PageUp"},    {GDK_KEY_Page_Down, "PageDown"},
      {GDK_KEY_Shift_L, "Shift"},     {GDK_KEY_Shift_R, "Shift"},     {GDK_KEY_Control_L, "Control"},
      {GDK_KEY_Control_R, "Control"}, {GDK_KEY_Alt_L, "Alt"},         {GDK_KEY_Alt_R, "Alt"},
      {GDK_KEY_Super_L, "Meta"},      {GDK_KEY_Super_R, "Meta"},
  };
  for (const auto& [value, name] : names) {
    if (value == keyval) return std::string(name);
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
    std::string function = "F";
    function += std::to_string(keyval - GDK_KEY_F1 + 1);
    return function;
  }
  return "Unidentified";
}

}  // namespace

void GtkShell::connectKeys(GtkWidget* window) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(&GtkShell::onKeyPress), this);
  g_signal_connect(window, "key-release-event", G_CALLBACK(&GtkShell::onKeyRelease), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(&GtkShell::onFocusOut), this);
}

bool GtkShell::keyPressed(const GdkEventKey& event) {
  // X11 reports a held key's auto-repeat as further presses without releases.
  const bool repeat = !heldKeys_.insert(event.hardware_keycode).second;
  const guint modifiers = event.state & kModifierMask;
  const guint keyval = gdk_keyval_to_lower(event.keyval);
  // The key in the first layout group too, so accelerators work under any layout.
  guint baseKeyval = 0;
  GdkDisplay* display = event.window ? gdk_window_get_display(event.window) : gdk_display_get_default();
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display),
                                      event.hardware_keycode, static_cast<GdkModifierType>(0), 0, &baseKeyval,
                                      nullptr, nullptr, nullptr);
  baseKeyval = gdk_keyval_to_lower(baseKeyval);
  const host::Modifiers held{(modifiers & GDK_CONTROL_MASK) != 0, (modifiers & GDK_SHIFT_MASK) != 0,
                       (modifiers & GDK_MOD1_MASK) != 0};
  for (guint candidate : {keyval, baseKeyval}) {
    if (auto vk = vkForKeyval(candidate); vk && host_.keyDown(*vk, held, repeat)) return true;
  }
  if (isBrowserShortcut(keyval, modifiers)) return true;
  if (events_) {
    const nlohmann::json message = {
        {"type", "key"},
        {"key", domKeyName(event.keyval)},
        {"shiftKey", (event.state & GDK_SHIFT_MASK) != 0},
        {"ctrlKey", (event.state & GDK_CONTROL_MASK) != 0},
        {"altKey", (event.state & GDK_MOD1_MASK) != 0},
        {"metaKey", (event.state & (GDK_SUPER_MASK | GDK_META_MASK)) != 0},
        {"repeat", repeat},
    };
    events_->send(message.dump(), EventQueue::Clock::now(), false);
  }
  return true;
}

gboolean GtkShell::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  try {
    return static_cast<GtkShell*>(self)->keyPressed(*event) ? TRUE : FALSE;
  } catch (...) {
    core::printFailed("handling a key typed at the window");
    return TRUE;
  }
}

gboolean GtkShell::onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self) {
  static_cast<GtkShell*>(self)->heldKeys_.erase(event->hardware_keycode);
  return FALSE;
}

gboolean GtkShell::onFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
  // Releases while another window has the focus never reach us.
  static_cast<GtkShell*>(self)->heldKeys_.clear();
  return FALSE;
}

gboolean GtkShell::onScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;  // no wheel zoom
}

}  // namespace pocorin::linux::gtk
