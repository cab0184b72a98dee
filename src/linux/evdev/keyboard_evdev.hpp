// The Linux global input listener for Wayland sessions: the keyboards and
// mice of the input device folder (/dev/input) through libevdev.
//
// Implements, in keyboard_evdev.cpp:
//  - EvdevKeyboardManager: key presses of every keyboard and left-button
//    presses of every mouse, read on a listener thread of its own that
//    sleeps in poll(); devices plugged in later (or made readable later) are
//    opened as they come, a device that goes away is dropped and the
//    listener goes on; Stop wakes the thread, which closes every device.
// Keys are decoded as evdev/evdev_decode.hpp says, named by the layout of the
// keymap source the settings make (followed on the same thread: its changes
// wake the poll() too), else by position; a left press counts as
// outside our window by the rule of input/click_rule.hpp. While the privacy
// gate says no (our session inactive or locked), input is ignored.
// Left out: taskbar hiding and the window lookup, which stay X11's (the
// window runs through XWayland).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/keyboard.hpp"
#include "input_access.hpp"

namespace linuxinput {
class KeymapSource;
class OwnPointer;
}

struct EvdevSettings {
  std::string folder = "/dev/input";
  std::function<bool()> inputAllowed;            // the privacy gate; empty: always
  linuxinput::OwnPointer* pointer = nullptr;     // our window's pointer; nullptr: the process's
  // Made at each Start; empty, or nothing made: keys by position.
  std::function<std::unique_ptr<linuxinput::KeymapSource>()> keymap;
};

class EvdevKeyboardManager final : public KeyboardManager {
 public:
  explicit EvdevKeyboardManager(EvdevSettings settings = {});
  EvdevKeyboardManager(const EvdevKeyboardManager&) = delete;
  EvdevKeyboardManager& operator=(const EvdevKeyboardManager&) = delete;
  // Ends a listener that is still running, without printing.
  ~EvdevKeyboardManager() override;

  // Opens the folder's keyboards (and mice, with a mouse callback) and starts
  // the listener thread. Fails with "no readable keyboard" when no keyboard
  // could be opened; accessFacts() then tells why.
  Error Start(shell::Context* ctx, KeyCallback keyCallback, MouseCallback mouseCallback) override;
  Error Stop() override;

  bool running() const;
  linuxinput::AccessFacts accessFacts() const;

  struct OpenDevices {
    int keyboards = 0;
    int mice = 0;
  };
  // Test aid: what the listener has open now.
  OpenDevices openDevices() const;

  struct Session;  // one started listener: its thread's devices and callbacks

 private:
  void end();  // stops the thread, closing the devices

  EvdevSettings settings_;
  mutable std::mutex lock_;
  shell::Context* ctx_ = nullptr;
  bool running_ = false;
  linuxinput::AccessFacts facts_;
  std::shared_ptr<Session> session_;
  std::thread thread_;
};

inline constexpr const char* kNoReadableKeyboard = "no readable keyboard";
