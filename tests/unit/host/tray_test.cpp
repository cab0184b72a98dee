// The tray's menu and actions (host/tray.hpp), against a backend that models
// a desktop (tests/fakes/desktop_backend.hpp).
#include "host/tray.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/desktop_backend.hpp"

namespace {

using shell::TrayCommand;
using testaid::DesktopBackend;
using testaid::Journal;

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.screens = testaid::twoScreens();
    options.tray.tooltip = "Pocorin";
    options.tray.aboutScript = "showAboutDialog()";
    options.tray.quit = [this] { journal.add("quitApp"); };
    options.tray.labels = {"Show", "Hide", "About", "Close"};
    options.startSpot = testaid::tenthIn;
  }
  std::vector<std::string> labels() {
    std::vector<std::string> found;
    for (const auto& entry : menu.entries()) found.push_back(entry.label);
    return found;
  }

  Journal journal;
  DesktopBackend backend{journal};
  shell::Options options;
  shell::TrayMenu menu{options, backend};
};

TEST_F(TrayTest, TheMenuIsTheToggleAboutAndCloseTheToggleSayingWhatItWillDo) {
  const auto entries = menu.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].command, TrayCommand::ShowHide);
  EXPECT_EQ(entries[1].command, TrayCommand::About);
  EXPECT_EQ(entries[2].command, TrayCommand::Close);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Hide", "About", "Close"}));
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Show", "About", "Close"}));
  menu.choose(TrayCommand::ShowHide);
  EXPECT_EQ(labels()[0], "Hide");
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
            (std::vector<std::string>{"hide", "show", "raise", "hide", "show", "placeOnPrimary 192 108", "raise"}));
  EXPECT_TRUE(backend.shown);
}

TEST_F(TrayTest, AboutShowsTheWindowFirstThenRunsThePagesDialog) {
  backend.shown = false;
  backend.window = {4000, 300, 300, 300};  // nowhere
  menu.choose(TrayCommand::About);
  EXPECT_EQ(journal.get(),
            (std::vector<std::string>{"show", "placeOnPrimary 192 108", "raise", "evaluate showAboutDialog()"}));
  // Shown already: only brought to the front, then the dialog.
  menu.choose(TrayCommand::About);
  EXPECT_EQ(journal.count("evaluate showAboutDialog()"), 2);
  EXPECT_EQ(journal.get().back(), "evaluate showAboutDialog()");
  EXPECT_EQ(journal.count("show"), 1) << "a shown window is not shown again";
}

TEST_F(TrayTest, CloseQuitsThroughTheAppAndNothingElse) {
  menu.choose(TrayCommand::Close);
  EXPECT_EQ(journal.get(), std::vector<std::string>{"quitApp"});
  shell::Options without;
  shell::TrayMenu bare(without, backend);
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
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"raise", "show", "placeOnPrimary 192 108", "raise", "raise"}));
  EXPECT_TRUE(backend.shown);
}

}  // namespace
