// The keyboard layout of an X server (Xorg, or Xwayland under a Wayland
// compositor, which hands it the compositor's keymap): the keys of its
// keymap for each group (linux/input/layout_keys.hpp), read again when the
// server says the keymap changed (XkbNewKeyboardNotify, XkbMapNotify: a
// `setxkbmap`, a layout chosen in the desktop's settings), and the active
// group as its XkbStateNotify events tell it (a switch between layouts).
//
// Follows on a connection it is given (the caller's, one thread), on which it
// selects those events and nothing else; update() reads them without
// blocking. Xlib stays out of this header.
#pragma once

#include <memory>

#include "display.hpp"
#include "linux/input/keymap_source.hpp"

namespace pocorin::linux::x11 {

class XkbKeymap final : public input::KeymapSource {
 public:
  // Nothing when the server has no XKB (or `display` is null).
  static std::unique_ptr<XkbKeymap> follow(Display* display);
  // The same on a connection of its own (openDisplay()).
  static std::unique_ptr<XkbKeymap> followOwn();

  int fd() const override;
  void update() override;
  const input::LayoutKeys& keys() const override { return keys_; }
  unsigned group() const override { return group_; }

 private:
  explicit XkbKeymap(Display* display, int eventBase) : display_(display), eventBase_(eventBase) {}
  void load();

  DisplayPtr own_;  // the connection of followOwn()
  Display* display_;
  int eventBase_;
  input::LayoutKeys keys_;
  unsigned group_ = 0;
};

}  // namespace pocorin::linux::x11
