// A page backend that models a desktop, for the tray's menu and for keeping
// the window on a screen: screens with work areas, and a window that can be
// shown, hidden, raised and moved. What it is asked to do goes to a journal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/page_backend.hpp"
#include "unit/journal.hpp"

namespace testaid {

struct FakeScreen {
  shell::Area geometry;
  shell::Area workArea;
  bool primary = false;
};

class DesktopBackend : public shell::PageBackend {
 public:
  explicit DesktopBackend(Journal& journal) : journal_(journal) {}

  bool post(std::function<void()> work) override {
    work();
    return true;
  }
  void evaluate(const std::string& script) override { journal_.add("evaluate " + script); }
  void beginMove() override {}
  void beginResize(shell::Edge) override {}
  void quit() override { journal_.add("quit"); }
  void show() override { setVisible(true); }
  shell::ScreenList listScreens() override {
    shell::ScreenList list;
    for (const FakeScreen& screen : screens) {
      list.screens.push_back({screen.geometry.width, screen.geometry.height, false, screen.primary});
    }
    return list;
  }
  void setPosition(std::int64_t, std::int64_t) override { journal_.add("setPosition"); }
  bool visible() override { return shown; }
  void setVisible(bool value) override {
    journal_.add(value ? "show" : "hide");
    shown = value;
  }
  void raise() override { journal_.add("raise"); }
  shell::Desktop desktop() override {
    shell::Desktop desktop{window, {}};
    for (const FakeScreen& screen : screens) desktop.workAreas.push_back(screen.workArea);
    return desktop;
  }
  void placeOnPrimary(std::int64_t x, std::int64_t y) override {
    for (const FakeScreen& screen : screens) {
      if (screen.primary) {
        window.x = screen.workArea.x + x;
        window.y = screen.workArea.y + y;
      }
    }
    journal_.add("placeOnPrimary " + std::to_string(x) + " " + std::to_string(y));
  }

  std::vector<FakeScreen> screens;
  shell::Area window{910, 390, 300, 300};
  bool shown = true;

 private:
  Journal& journal_;
};

// Two screens side by side: the primary on the right (listed second) with a
// 40-pixel bar at its top, a smaller one on its left.
inline std::vector<FakeScreen> twoScreens() {
  return {{{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, false},
          {{0, 0, 1920, 1080}, {0, 40, 1920, 1040}, true}};
}

// A start spot of the tests' own, unlike the program's: a tenth of the
// screen's size in from its work area's corner (192, 108 on 1920 x 1080).
inline shell::Spot tenthIn(const shell::Screen& screen) { return {screen.width / 10, screen.height / 10}; }

}  // namespace testaid
