#include "xkb_keymap.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace pocorin::linux::x11 {

namespace {

struct KeyboardFree {
  void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

input::OutOfRange outOfRange(unsigned char groupInfo) {
  switch (XkbOutOfRangeGroupInfo(groupInfo)) {
    case XkbClampIntoRange: return input::OutOfRange::Clamp;
    case XkbRedirectIntoRange: return input::OutOfRange::Redirect;
    default: return input::OutOfRange::Wrap;
  }
}

}  // namespace

std::unique_ptr<XkbKeymap> XkbKeymap::follow(Display* display) {
  if (!display) return nullptr;
  int opcode = 0;
  int eventBase = 0;
  int errorBase = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) return nullptr;
  std::unique_ptr<XkbKeymap> keymap(new XkbKeymap(display, eventBase));
  const unsigned long changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) keymap->group_ = state.group;
  keymap->load();
  return keymap;
}

std::unique_ptr<XkbKeymap> XkbKeymap::followOwn() {
  DisplayPtr display = openDisplay();
  std::unique_ptr<XkbKeymap> keymap = follow(display.get());
  if (keymap) keymap->own_ = std::move(display);
  return keymap;
}

int XkbKeymap::fd() const { return ConnectionNumber(display_); }

void XkbKeymap::update() {
  bool changed = false;
  // Reads what has arrived, without waiting; only XKB's events are selected.
  while (XEventsQueued(display_, QueuedAfterReading) > 0) {
    XkbEvent event;
    XNextEvent(display_, &event.core);
    if (event.type != eventBase_) continue;
    switch (event.any.xkb_type) {
      case XkbStateNotify: group_ = static_cast<unsigned>(event.state.group); break;
      case XkbNewKeyboardNotify:
      case XkbMapNotify: changed = true; break;
      default: break;
    }
  }
  if (changed) load();
}

void XkbKeymap::load() {
  std::unique_ptr<XkbDescRec, KeyboardFree> keyboard(
      XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  if (!keyboard || !keyboard->map) {
    keys_ = {};
    return;
  }
  XkbDescPtr xkb = keyboard.get();
  unsigned groups = 1;
  for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
    groups = std::max<unsigned>(groups, XkbKeyNumGroups(xkb, code));
  }
  keys_ = input::LayoutKeys::fromKeymap(
      std::min(groups, input::kMaxGroups), [xkb](unsigned evdevCode, unsigned active) -> std::uint32_t {
        const unsigned code = evdevCode + input::kXkbKeycodeOffset;
        if (code < xkb->min_key_code || code > xkb->max_key_code) return 0;
        const unsigned groupsOfKey = XkbKeyNumGroups(xkb, code);
        if (groupsOfKey == 0) return 0;
        const unsigned char info = XkbKeyGroupInfo(xkb, code);
        const unsigned group =
            input::groupOfKey(active, groupsOfKey, outOfRange(info), XkbOutOfRangeGroupNumber(info));
        return static_cast<std::uint32_t>(XkbKeySymEntry(xkb, code, 0, group));
      });
}

}  // namespace pocorin::linux::x11
