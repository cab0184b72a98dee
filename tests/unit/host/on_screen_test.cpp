// Keeping the window on a screen (host/on_screen.hpp), against a backend
// that models a desktop (tests/fakes/desktop_backend.hpp).
#include "host/on_screen.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/desktop_backend.hpp"

namespace {

using shell::Area;
using testaid::DesktopBackend;
using testaid::Journal;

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
    EXPECT_EQ(shell::mostlyOnScreen(c.window, c.areas), c.expected);
  }
}

TEST(KeepOnScreen, AWindowLeftOffTheScreensGoesToTheStartSpotOnThePrimary) {
  Journal journal;
  DesktopBackend backend(journal);
  backend.screens = testaid::twoScreens();
  // On the left screen, which then goes: only the primary is left.
  backend.window = {-900, 300, 300, 300};
  EXPECT_FALSE(shell::keepOnScreen(backend, testaid::tenthIn)) << "on a screen that is there it stays";
  backend.screens.erase(backend.screens.begin());
  EXPECT_TRUE(shell::keepOnScreen(backend, testaid::tenthIn));
  // The start spot for the primary's 1920 x 1080, from its work area.
  EXPECT_EQ(journal.get(), std::vector<std::string>{"placeOnPrimary 192 108"});
  EXPECT_EQ(backend.window.x, 192);
  EXPECT_EQ(backend.window.y, 148);
  EXPECT_FALSE(shell::keepOnScreen(backend, testaid::tenthIn)) << "once back, it stays";

  // Off both screens: the primary's spot (192 108), not the first screen's (128 102).
  Journal beyond;
  DesktopBackend far(beyond);
  far.screens = testaid::twoScreens();
  far.window = {4000, 300, 300, 300};
  EXPECT_TRUE(shell::keepOnScreen(far, testaid::tenthIn));
  EXPECT_EQ(beyond.get(), std::vector<std::string>{"placeOnPrimary 192 108"});

  // A screen that shrinks under the window; no primary: the first screen.
  Journal shrunk;
  DesktopBackend small(shrunk);
  small.screens = {{{0, 0, 1024, 768}, {0, 0, 1024, 768}, false}};
  small.window = {1400, 700, 300, 300};
  EXPECT_TRUE(shell::keepOnScreen(small, testaid::tenthIn));
  EXPECT_EQ(shrunk.get(), std::vector<std::string>{"placeOnPrimary 102 76"});

  // Without a start spot: the work area's corner.
  Journal cornered;
  DesktopBackend bare(cornered);
  bare.screens = testaid::twoScreens();
  bare.window = {4000, 300, 300, 300};
  EXPECT_TRUE(shell::keepOnScreen(bare, {}));
  EXPECT_EQ(cornered.get(), std::vector<std::string>{"placeOnPrimary 0 0"});

  // Nothing to go by: left where it is.
  Journal none;
  DesktopBackend empty(none);
  empty.window = {5000, 5000, 300, 300};
  EXPECT_FALSE(shell::keepOnScreen(empty, testaid::tenthIn));
  EXPECT_TRUE(none.get().empty());
}

}  // namespace
