// Where a listener learns the keyboard layout it names keys by
// (layout_keys.hpp): the keys of the current keymap and its active group,
// with a file descriptor to wait on for changes where the source has one.
// Used by one thread at a time.
#pragma once

#include "layout_keys.hpp"

namespace pocorin::linux::input {

class KeymapSource {
 public:
  virtual ~KeymapSource() = default;
  // Readable when the keymap or its group may have changed; -1: never.
  virtual int fd() const { return -1; }
  // Takes in what changed since (without blocking).
  virtual void update() {}
  virtual const LayoutKeys& keys() const = 0;
  virtual unsigned group() const { return 0; }
};

// A keymap that never changes (a layout compiled once).
class FixedKeymap final : public KeymapSource {
 public:
  explicit FixedKeymap(LayoutKeys keys) : keys_(keys) {}
  const LayoutKeys& keys() const override { return keys_; }

 private:
  LayoutKeys keys_;
};

}  // namespace pocorin::linux::input
