// A test aid: the evdev listener in a process of its own, driven by lines on
// standard input and telling on standard output what reached its callbacks.
// Run by tests/unit/linux/evdev/keyboard_evdev_test.py as an unprivileged user
// against the fake device folder; the program itself has nothing like it.
//
//   listen_probe FOLDER [CLICK_WINDOW_MS]
// Commands: start | stop | devices | gate open | gate closed | quit,
//           stop-inside (the next key's callback calls Stop itself), and
//           enter T | leave T | own-press T: our window's pointer at T
//           (milliseconds of CLOCK_MONOTONIC), each acknowledged by its name
// Keys are named by the keymap the program's evdev listener would use
// (sessionKeymap: $DISPLAY's server, else XKB_DEFAULT_LAYOUT, ...).
// Output: "key NAME", "click", "started", "start failed: LINE",
//         "devices KEYBOARDS MICE", "stopped", and the listener's own lines.
#include <atomic>
#include <iostream>
#include <sstream>
#include <string>

#include "core/diag.hpp"
#include "linux/evdev/keyboard_evdev.hpp"
#include "linux/evdev/input_access.hpp"
#include "linux/input/own_pointer.hpp"
#include "linux/session_listener.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: listen_probe FOLDER [CLICK_WINDOW_MS]\n";
    return 2;
  }
  std::atomic<bool> open{true};
  std::atomic<bool> stopInside{false};
  linuxinput::OwnPointer pointer(argc == 3 ? std::stoll(argv[2]) : linuxinput::ClickRule::kDefaultWindow);
  EvdevSettings settings{argv[1], [&open] { return open.load(); }, &pointer,
                         [] { return linuxinput::sessionKeymap(); }};
  EvdevKeyboardManager manager(settings);
  for (std::string command; std::getline(std::cin, command);) {
    if (command == "start") {
      Error error = manager.Start(
          nullptr,
          [&](const std::string& name) {
            diag::line("key " + name);
            if (stopInside.exchange(false)) {
              (void)manager.Stop();
              diag::line("stopped inside");
            }
          },
          [] { diag::line("click"); });
      diag::line(error ? "start failed: " + linuxinput::accessDiagnosis(manager.accessFacts()) : "started");
    } else if (command == "stop") {
      (void)manager.Stop();
      diag::line("stopped");
    } else if (command == "stop-inside") {
      stopInside = true;
      diag::line(command);
    } else if (command == "devices") {
      const auto devices = manager.openDevices();
      diag::line("devices " + std::to_string(devices.keyboards) + " " + std::to_string(devices.mice));
    } else if (command == "gate open" || command == "gate closed") {
      open = command == "gate open";
      diag::line(command);
    } else if (command.rfind("enter", 0) == 0 || command.rfind("leave", 0) == 0 ||
               command.rfind("own-press", 0) == 0) {
      std::istringstream words(command);
      std::string what;
      linuxinput::Ms at = linuxinput::monotonicNow();
      words >> what >> at;
      if (what == "enter") pointer.entered(at);
      if (what == "leave") pointer.left(at);
      if (what == "own-press") pointer.pressed(at);
      diag::line(what);
    } else if (command == "quit") {
      break;
    }
  }
  return 0;
}
