// The tray's menu and actions (host/tray.hpp) and keeping the window on a
// screen (host/on_screen.hpp), against a fake backend that models a desktop:
// screens with work areas, a window that can be shown, hidden, raised and moved.
#include "host/tray.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/on_screen.hpp"
#include "host/page_host.hpp"
#include "unit/journal.hpp"

using namespace pocorin;

namespace {

using host::Area;
using host::TrayCommand;
using testaid::Journal;

struct FakeScreen {
  Area geometry;
  Area workArea;
  bool primary = false;
};

class DesktopBackend : public host::PageBackend {
 public:
  explicit DesktopBackend(Journal& journal) : journal_(journal) {}

  bool post(std::function<void()> work) override {
    work();
    return true;
  }
  void evaluate(const std::string& script) override { journal_.add("evaluate " + script); }
  void beginMove() override {}
  void beginResize(host::Edge) override {}
  void quit() override { journal_.add("quit"); }
  void show() override { setVisible(true); }
  core::ScreenList listScreens() override {
    core::ScreenList list;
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
  host::Desktop desktop() override {
    host::Desktop desktop{window, {}};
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
  Area window{910, 390, 300, 300};
  bool shown = true;

 private:
  Journal& journal_;
};

// Two screens side by side: the primary on the right (listed second) with a
// 40-pixel bar at its top, a smaller one on its left.
std::vector<FakeScreen> twoScreens() {
  return {{{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, false},
          {{0, 0, 1920, 1080}, {0, 40, 1920, 1040}, true}};
}

TEST(MostlyOnScreen, AtLeastHalfOfTheWindowOnTheWorkAreasTogether) {
  const std::vector<Area> one{{0, 0, 1920, 1040}};
  const std::vector<Area> sideBySide{{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}};
  const std::vector<Area> withGap{{0, 0, 1000, 1000}, {1100, 0, 1000, 1000}};
  const std::vector<Area> mirrored{{0, 0, 1000, 1000}, {0, 0, 1000, 1000}};
  struct Case {
    const char* what;
    Area window;
    std::vector<Area> areas;
    bool expected;
  };
  const Case cases[] = {
      {"inside", {910, 390, 300, 300}, one, true},
      {"exactly half past the right edge", {1770, 100, 300, 300}, one, true},
      {"one pixel more than half past it", {1771, 100, 300, 300}, one, false},
      {"below the bar-less part: half under the work area's bottom", {100, 890, 300, 300}, one, true},
      {"wholly where a screen was", {2500, 100, 300, 300}, one, false},
      {"astride two screens, half on each", {-150, 100, 300, 300}, sideBySide, true},
      {"on the left screen at negative coordinates", {-1000, 500, 300, 300}, sideBySide, true},
      {"over a gap between screens: 40 % and 30 % on them", {960, 0, 300, 300}, withGap, true},
      {"over the gap, 20 % and 20 % on them", {940, 0, 300, 300}, {{0, 0, 1000, 1000}, {1180, 0, 1000, 1000}},
       false},
      {"on mirrored screens a part counts once", {-210, 0, 300, 300}, mirrored, false},
      {"no work area at all", {0, 0, 300, 300}, {}, false},
      {"an empty window inside", {10, 10, 0, 0}, one, true},
      {"an empty window outside", {-10, 10, 0, 0}, one, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::mostlyOnScreen(c.window, c.areas), c.expected);
  }
}

TEST(KeepOnScreen, AWindowLeftOffTheScreensGoesToTheStartSpotOnThePrimary) {
  Journal journal;
  DesktopBackend backend(journal);
  backend.screens = twoScreens();
  // On the left screen, which then goes: only the primary is left.
  backend.window = {-900, 300, 300, 300};
  EXPECT_FALSE(host::keepOnScreen(backend)) << "on a screen that is there it stays";
  backend.screens.erase(backend.screens.begin());
  EXPECT_TRUE(host::keepOnScreen(backend));
  // The ready sequence's spot for 1920 x 1080, from the primary's work area.
  EXPECT_EQ(journal.get(), std::vector<std::string>{"placeOnPrimary 910 390"});
  EXPECT_EQ(backend.window.x, 910);
  EXPECT_EQ(backend.window.y, 430);
  EXPECT_FALSE(host::keepOnScreen(backend)) << "once back, it stays";

  // A screen that shrinks under the window; no primary: the first screen.
  Journal shrunk;
  DesktopBackend small(shrunk);
  small.screens = {{{0, 0, 1024, 768}, {0, 0, 1024, 768}, false}};
  small.window = {1400, 700, 300, 300};
  EXPECT_TRUE(host::keepOnScreen(small));
  EXPECT_EQ(shrunk.get(), std::vector<std::string>{"placeOnPrimary 462 234"});

  // Nothing to go by: left where it is.
  Journal none;
  DesktopBackend empty(none);
  empty.window = {5000, 5000, 300, 300};
  EXPECT_FALSE(host::keepOnScreen(empty));
  EXPECT_TRUE(none.get().empty());
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.screens = twoScreens();
    options.tooltip = "Pocorin";
    options.aboutScript = "showAboutDialog()";
    options.quit = [this] { journal.add("quitApp"); };
  }
  std::vector<std::string> labels() {
    std::vector<std::string> found;
    for (const auto& entry : menu.entries()) found.push_back(entry.label);
    return found;
  }

  Journal journal;
  DesktopBackend backend{journal};
  core::TrayOptions options;
  host::TrayMenu menu{options, backend};
};

TEST_F(TrayTest, TheMenuIsTheToggleAboutAndCloseTheToggleSayingWhatItWillDo) {
  const auto entries = menu.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].command, TrayCommand::ShowHide);
  EXPECT_EQ(entries[1].command, TrayCommand::About);
  EXPECT_EQ(entries[2].command, TrayCommand::Close);
  EXPECT_EQ(labels(), (std::vector<std::string>{"隐藏", "关于作者", "关闭"}));
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(labels(), (std::vector<std::string>{"显示", "关于作者", "关闭"}));
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(labels()[0], "隐藏");
}

TEST_F(TrayTest, HidingLeavesTheWindowWhereItIsShowingBringsItBackOnAScreenInFront) {
  backend.window = {-900, 300, 300, 300};  // on the left screen
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(journal.get(), std::vector<std::string>{"hide"});
  EXPECT_FALSE(backend.shown);
  // Shown again where it was: that screen is still there.
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"hide", "show", "raise"}));
  EXPECT_EQ(backend.window.x, -900);
  // Hidden, and its screen unplugged meanwhile: back on the primary.
  menu.choose(TrayCommand::ShowHide);
  backend.screens.erase(backend.screens.begin());
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(journal.get(),
            (std::vector<std::string>{"hide", "show", "raise", "hide", "show", "placeOnPrimary 910 390", "raise"}));
  EXPECT_TRUE(backend.shown);
}

TEST_F(TrayTest, AboutShowsTheWindowFirstThenRunsThePagesDialog) {
  backend.shown = false;
  backend.window = {4000, 300, 300, 300};  // nowhere
  menu.choose(TrayCommand::About);
  EXPECT_EQ(journal.get(),
            (std::vector<std::string>{"show", "placeOnPrimary 910 390", "raise", "evaluate showAboutDialog()"}));
  // Shown already: only brought to the front, then the dialog.
  menu.choose(TrayCommand::About);
  EXPECT_EQ(journal.count("evaluate showAboutDialog()"), 2);
  EXPECT_EQ(journal.get().back(), "evaluate showAboutDialog()");
  EXPECT_EQ(journal.count("show"), 1) << "a shown window is not shown again";
}

TEST_F(TrayTest, CloseQuitsThroughTheAppAndNothingElse) {
  menu.choose(TrayCommand::Close);
  EXPECT_EQ(journal.get(), std::vector<std::string>{"quitApp"});
  core::TrayOptions without;
  host::TrayMenu bare(without, backend);
  bare.choose(TrayCommand::Close);
  bare.choose(TrayCommand::About);
  EXPECT_EQ(journal.count("quitApp"), 1);
  EXPECT_EQ(journal.get().back(), "raise") << "no script without one";
}

TEST_F(TrayTest, AClickOnTheIconShowsTheWindowOnAScreenInFrontAndNeverHidesIt) {
  menu.clicked();
  EXPECT_EQ(journal.get(), std::vector<std::string>{"raise"}) << "shown and on a screen: only raised";
  backend.shown = false;
  backend.window = {-5000, -5000, 300, 300};
  menu.clicked();
  menu.clicked();
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"raise", "show", "placeOnPrimary 910 390", "raise", "raise"}));
  EXPECT_TRUE(backend.shown);
}

}  // namespace
