// Taskbar hiding against a real X server: with openbox (tests/lib/with-xvfb
// --wm) the window manager takes the state; without one the state is written
// to the window directly.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/x11/desktop.hpp"
#include "linux/x11/keyboard_x11.hpp"

using x11test::Desktop;
using Lines = std::vector<std::string>;

namespace {

Lines lines(const std::string& text) {
  Lines out;
  std::string::size_type start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Lines runTask(const std::string& title, TaskbarRetry retry = {}) {
  testing::internal::CaptureStdout();
  hideFromTaskbarTask(title, retry);
  return lines(testing::internal::GetCapturedStdout());
}

bool holds(const std::vector<std::string>& states, const std::string& state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

const Lines kHiddenAtOnce{"[Linux] Window hidden from taskbar", "[Linux] Successfully hidden from taskbar"};

}  // namespace

class Taskbar : public testing::Test {
 protected:
  void SetUp() override {
    desktop = Desktop::open();
    lookups = openDisplay();
    if (!desktop || !lookups) GTEST_SKIP() << "no X server: run under tests/lib/with-xvfb";
  }
  // Each test has a title of its own, so that no window of an earlier test
  // that the server has not torn down yet can answer for it.
  std::string title = std::string("Pocorin ") + testing::UnitTest::GetInstance()->current_test_info()->name();
  void TearDown() override { setOwnWindow(0); }
  // Hands `window` over as the program's own, as the GTK shell does with its window.
  static XWindow own(XWindow window) {
    setOwnWindow(window);
    return window;
  }
  std::unique_ptr<Desktop> desktop;
  DisplayPtr lookups;  // windows may vanish under a lookup: only such a connection survives that
};

TEST_F(Taskbar, HidesAMappedWindowOnTheFirstAttemptAndAgainOnASecondRun) {
  XWindow window = own(desktop->createWindow(title, 100, 100, 300, 300));
  EXPECT_FALSE(isWindowHiddenFromTaskbar(lookups.get(), title));
  EXPECT_EQ(runTask(title), kHiddenAtOnce);
  auto states = desktop->netWmState(window);
  EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(holds(states, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_EQ(runTask(title), kHiddenAtOnce);
  EXPECT_TRUE(isWindowHiddenFromTaskbar(lookups.get(), title));
}

TEST_F(Taskbar, HidesAWindowThatIsNotMappedYetKeepingItsOtherStates) {
  XWindow window = own(desktop->createUnmappedWindow(title));
  desktop->setNetWmState(window, {"_NET_WM_STATE_ABOVE"});
  EXPECT_EQ(runTask(title), kHiddenAtOnce);
  EXPECT_EQ(desktop->netWmState(window),
            (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));
}

TEST_F(Taskbar, GivesUpAfterFiftyAttemptsWhenNoWindowHasTheTitle) {
  own(desktop->createWindow(title + " 2", 100, 100, 100, 100));  // a title must match exactly
  Lines expected(50, "[Linux] Window not found, retrying...");
  expected.push_back("[Linux] Failed to hide from taskbar after retries");
  EXPECT_EQ(runTask(title, {50, std::chrono::milliseconds(0)}), expected);
}

TEST_F(Taskbar, ReportsFailureWhenTheWindowManagerDoesNotTakeTheState) {
  if (!desktop->windowManagerRunning()) GTEST_SKIP() << "needs a window manager (with-xvfb --wm)";
  XWindow window = own(desktop->createUnmanagedWindow(title));
  Lines expected(3, "[Linux] Window hidden from taskbar");
  expected.push_back("[Linux] Failed to hide from taskbar after retries");
  EXPECT_EQ(runTask(title, {3, std::chrono::milliseconds(0)}), expected);
  EXPECT_FALSE(holds(desktop->netWmState(window), "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(Taskbar, FindsTheOwnWindowByEitherTitlePropertyAndNoOther) {
  XWindow viaWmName = own(desktop->createWindow("Pocorin", 100, 100, 100, 100, 0, Desktop::TitleKind::WmNameOnly));
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin"), viaWmName);
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocori"), 0u);
  desktop->destroyWindow(viaWmName);
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin"), 0u) << "a window gone is not found";
  XWindow unmapped = own(desktop->createUnmappedWindow("Pocorin"));
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin"), unmapped);
  desktop->setTitle(unmapped, "Pocorin (renamed)");
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin"), 0u) << "the title is read afresh";
  desktop->createWindow("Pocorin", 100, 100, 100, 100);  // another client's: never the program's
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin"), 0u);
  setOwnWindow(0);
  EXPECT_EQ(findOwnWindowByTitle(lookups.get(), "Pocorin (renamed)"), 0u) << "nothing handed over";
}

TEST_F(Taskbar, AnotherClientsWindowOfTheSameTitleKeepsItsTaskbarEntry) {
  // Another program's window titled as ours (a terminal titled so), there first.
  XWindow foreign = desktop->createWindow(title, 100, 100, 300, 300);
  Lines expected(3, "[Linux] Window not found, retrying...");
  expected.push_back("[Linux] Failed to hide from taskbar after retries");
  EXPECT_EQ(runTask(title, {3, std::chrono::milliseconds(0)}), expected) << "before the program's window exists";

  XWindow window = own(desktop->createWindow(title, 500, 100, 300, 300));
  EXPECT_EQ(runTask(title), kHiddenAtOnce);
  EXPECT_TRUE(holds(desktop->netWmState(window), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(holds(desktop->netWmState(foreign), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(holds(desktop->netWmState(foreign), "_NET_WM_STATE_SKIP_PAGER"));
}
