// Which presses of the mouse devices count as outside our window, from the
// window's own pointer crossings and presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/input/click_rule.hpp"

using namespace pocorin;

namespace {

using linux::input::ClickRule;

// A script of what happens, one step a letter and a time: D device press,
// O our window's press, E pointer entered, L pointer left; the rule decides
// after every step at that step's time, and at the end long after.
struct Step {
  char what;
  ClickRule::Ms at;
};

int outsideClicks(const std::vector<Step>& steps) {
  ClickRule rule;
  int outside = 0;
  ClickRule::Ms last = 0;
  for (const auto& step : steps) {
    outside += rule.decide(step.at);
    switch (step.what) {
      case 'D': rule.devicePress(step.at); break;
      case 'O': rule.ownPress(step.at); break;
      case 'E': rule.pointerEntered(step.at); break;
      case 'L': rule.pointerLeft(step.at); break;
    }
    last = step.at;
  }
  return outside + rule.decide(last + 10'000);
}

TEST(ClickRule, DevicePressesCountAsOutsideUnlessOurWindowClaimsThem) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int outside;
  };
  const Case cases[] = {
      {"a press elsewhere", {{'D', 1000}}, 1},
      {"a double click elsewhere", {{'D', 1000}, {'D', 1150}}, 2},
      {"our window saw it 20 ms later", {{'D', 1000}, {'O', 1020}}, 0},
      {"our window saw it 20 ms earlier", {{'O', 980}, {'D', 1000}}, 0},
      {"exactly the window apart", {{'D', 1000}, {'O', 1050}}, 0},
      {"our press 51 ms later is another click", {{'D', 1000}, {'O', 1051}}, 1},
      {"our press 51 ms earlier is another click", {{'O', 949}, {'D', 1000}}, 1},
      {"one own press cancels one of two device presses", {{'D', 1000}, {'D', 1010}, {'O', 1020}}, 1},
      {"two own presses cancel two", {{'D', 1000}, {'O', 1005}, {'D', 1100}, {'O', 1102}}, 0},
      {"an own press cancels nothing long after", {{'O', 1000}, {'D', 5000}}, 1},
      {"pointer inside: nothing", {{'E', 900}, {'D', 1000}}, 0},
      {"pointer left again", {{'E', 900}, {'L', 950}, {'D', 1000}}, 1},
      {"entered right after the press: the press was outside", {{'D', 1000}, {'E', 1010}}, 1},
      {"entered just before the press, told after it", {{'D', 1000}, {'E', 995}}, 0},
      {"left just before the press, told after it", {{'E', 900}, {'D', 1000}, {'L', 990}}, 1},
      {"left just after the press, told in time", {{'E', 900}, {'D', 1000}, {'L', 1010}}, 0},
      {"inside long ago, left long ago", {{'E', 100}, {'L', 200}, {'D', 5000}, {'E', 9000}, {'D', 9500}}, 1},
      {"a press while inside takes our window's press, the next one outside counts",
       {{'E', 900}, {'D', 1000}, {'L', 1005}, {'D', 1030}, {'O', 1040}}, 1},
      {"device presses on two mice at once, our window saw one", {{'D', 1000}, {'D', 1000}, {'O', 1001}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(outsideClicks(c.steps), c.outside) << c.what;
}

TEST(ClickRule, RemembersLittleWhenNoListenerDecides) {
  // In an X11 session our window tells its crossings and presses all day and
  // nothing decides; a flood of them within a few milliseconds too.
  ClickRule rule;
  ClickRule::Ms t = 0;
  for (; t < 3'600'000; t += 7) {
    rule.pointerEntered(t);
    rule.pointerLeft(t + 3);
    rule.ownPress(t + 5);
  }
  for (int burst = 0; burst < 10'000; ++burst) rule.ownPress(t);
  EXPECT_LE(rule.remembered(), 2 * ClickRule::kMaxKept);
  // And it still judges what comes next.
  rule.devicePress(t + 1000);
  EXPECT_EQ(rule.decide(t + 2000), 1);
  rule.pointerEntered(t + 3000);
  rule.devicePress(t + 3010);
  EXPECT_EQ(rule.decide(t + 4000), 0);
}

TEST(ClickRule, DecidesAPressOnlyWhenNoOwnPressCanStillMatchIt) {
  ClickRule rule;
  EXPECT_EQ(rule.nextDecision(), std::nullopt);
  rule.devicePress(1000);
  rule.devicePress(1030);
  EXPECT_EQ(rule.nextDecision(), 1051);
  EXPECT_EQ(rule.decide(1050), 0);  // an own press at 1050 may still come
  EXPECT_EQ(rule.decide(1051), 1);
  EXPECT_EQ(rule.nextDecision(), 1081);
  EXPECT_EQ(rule.decide(1081), 1);
  EXPECT_EQ(rule.nextDecision(), std::nullopt);
  EXPECT_EQ(rule.decide(9000), 0);  // each press is reported once
}

}  // namespace

#include "linux/input/own_pointer.hpp"


namespace {

TEST(OwnPointerTimes, ServerAndEventTimesJoinTheMonotonicClockOrGiveWayToNow) {
  using linux::input::fromEventTime;
  using linux::input::fromServerTime;
  constexpr linux::input::Ms kWrap = linux::input::Ms{1} << 32;
  EXPECT_EQ(fromServerTime(5000, 5020), 5000);
  EXPECT_EQ(fromServerTime(50, kWrap + 100), kWrap + 50);
  EXPECT_EQ(fromServerTime(0xFFFFFFECu, kWrap + 10), kWrap - 20);  // pressed just before the wrap
  EXPECT_EQ(fromServerTime(10, kWrap - 5), kWrap + 10);            // the server wrapped first
  EXPECT_EQ(fromServerTime(0, 7000), 7000);                         // no time given
  EXPECT_EQ(fromServerTime(1000, 90'000), 90'000);                  // another clock
  EXPECT_EQ(fromEventTime(89'990, 90'000), 89'990);
  EXPECT_EQ(fromEventTime(1'765'000'000'000, 90'000), 90'000);      // a wall-clock time
}

}  // namespace
