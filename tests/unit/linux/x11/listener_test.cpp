// The X11 listener against a real X server: run under tests/lib/with-xvfb,
// which provides $DISPLAY (and openbox with --wm); input comes from xdotool.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "fakes/x11/desktop.hpp"
#include "linux/x11/keyboard_x11.hpp"

using namespace std::chrono_literals;
using x11test::Desktop;
using x11test::Recorder;
using x11test::setxkbmap;
using x11test::xdotool;
using Events = std::vector<std::string>;

namespace {

// "." is in the table; every step ends with it so that the test knows when
// the listener has seen everything before it.
constexpr const char* kSentinel = ".";
constexpr const char* kSentinelKey = "period";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Key positions need no server.
TEST(EvdevPositions, NameTheFortyEightKeysOfTheTableOnceEach) {
  std::set<std::uint32_t> codes;
  for (unsigned evdev = 0; evdev < 256; ++evdev) {
    if (auto vk = vkCodeForEvdev(evdev)) {
      EXPECT_NE(keyName(*vk), nullptr) << "evdev " << evdev;
      EXPECT_TRUE(codes.insert(*vk).second) << "two positions give code " << *vk;
    }
  }
  EXPECT_EQ(codes.size(), keyNames().size());
}

TEST(EvdevPositions, FollowTheUsLayout) {
  struct Case {
    unsigned evdev;
    std::optional<std::uint32_t> vk;
  };
  const Case cases[] = {
      {KEY_1, '1'},         {KEY_0, '0'},         {KEY_Q, 'Q'},          {KEY_A, 'A'},
      {KEY_Z, 'Z'},         {KEY_M, 'M'},         {KEY_SPACE, 32},       {KEY_SEMICOLON, 186},
      {KEY_APOSTROPHE, 222}, {KEY_GRAVE, 192},    {KEY_BACKSLASH, 220},  {KEY_102ND, std::nullopt},
      {KEY_KP1, std::nullopt}, {KEY_F1, std::nullopt}, {KEY_ENTER, std::nullopt},
      {KEY_LEFTSHIFT, std::nullopt}, {KEY_LEFTALT, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vkCodeForEvdev(c.evdev), c.vk) << "evdev " << c.evdev;
}

// Starting without a reachable display fails like a hook that cannot be set.
TEST(ListenerWithoutDisplay, StartFailsAndStopStillSucceeds) {
  const char* saved = std::getenv("DISPLAY");
  std::string display = saved ? saved : "";
  setenv("DISPLAY", ":0.nowhere", 1);
  X11KeyboardManager manager;
  Recorder recorder;
  testing::internal::CaptureStdout();
  Error started = manager.Start(nullptr, recorder.keys(), recorder.clicks());
  Error stopped = manager.Stop();
  Error again = manager.Stop();
  std::string out = testing::internal::GetCapturedStdout();
  if (saved) setenv("DISPLAY", display.c_str(), 1); else unsetenv("DISPLAY");
  EXPECT_EQ(started, Error("failed to set keyboard hook"));
  EXPECT_EQ(stopped, std::nullopt);
  EXPECT_EQ(again, std::nullopt);
  EXPECT_FALSE(manager.running());
  EXPECT_EQ(lines(out), (Events{"[Linux] Starting global key listener...",
                                "[Linux] Global key/mouse listener stopped",
                                "[Linux] Global key/mouse listener stopped"}));
}

// A server without the RECORD extension (tests/lib/with-xvfb --no-record).
TEST(ListenerWithoutRecord, StartFailsWithTheKeyboardError) {
  auto desktop = Desktop::open();
  if (!desktop || desktop->hasExtension("RECORD")) GTEST_SKIP() << "needs a server without RECORD";
  X11KeyboardManager manager;
  Recorder recorder;
  testing::internal::CaptureStdout();
  Error started = manager.Start(nullptr, recorder.keys(), recorder.clicks());
  Error stopped = manager.Stop();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(started, Error("failed to set keyboard hook"));
  EXPECT_EQ(stopped, std::nullopt);
  EXPECT_EQ(lines(out), (Events{"[Linux] Starting global key listener...",
                                "[Linux] Global key/mouse listener stopped"}));
}

// ---------------------------------------------------------------------------
// With a window manager (tests/lib/with-xvfb --wm)

class Listener : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop = Desktop::open();
    if (!desktop) return;
    // Another client's window titled as ours, there first: never the program's.
    otherPocorin = desktop->createWindow("Pocorin", 1000, 500, 300, 300);
    app = desktop->createWindow("Pocorin", 100, 100, 300, 300);
    setOwnWindow(app);  // as the GTK shell hands its window over
    appChild = desktop->createWindow("", 50, 50, 100, 100, app);
    outside = desktop->createWindow("outside", 600, 100, 300, 300);
  }
  static void TearDownTestSuite() {
    setOwnWindow(0);
    desktop.reset();
  }

  void SetUp() override {
    if (!desktop || !desktop->hasExtension("RECORD")) GTEST_SKIP() << "run under tests/lib/with-xvfb --wm";
    if (!xdotool("version")) GTEST_SKIP() << "xdotool is missing";
  }
  void TearDown() override {
    if (manager.running()) (void)manager.Stop();
  }

  void start(bool withMouse = true) {
    ASSERT_EQ(manager.Start(nullptr, recorder.keys(), withMouse ? recorder.clicks() : MouseCallback{}),
              std::nullopt);
  }
  // Runs xdotool, then the sentinel key; what the listener reported before it.
  std::optional<Events> after(const std::string& args) {
    if (!xdotool(args + " key " + kSentinelKey)) return std::nullopt;
    return recorder.until(kSentinel);
  }
  static std::string on(XWindow window, const std::string& rest) {
    return "mousemove --window " + std::to_string(window) + " 20 20 " + rest;
  }

  static inline std::unique_ptr<Desktop> desktop;
  static inline XWindow app = 0;
  static inline XWindow appChild = 0;
  static inline XWindow outside = 0;
  static inline XWindow otherPocorin = 0;
  X11KeyboardManager manager;
  Recorder recorder;
};

TEST_F(Listener, StartPrintsItsLinesAndStopPrintsTheStoppedLine) {
  testing::internal::CaptureStdout();
  start();
  EXPECT_TRUE(manager.running());
  Error stopped = manager.Stop();
  Error again = manager.Stop();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stopped, std::nullopt);
  EXPECT_EQ(again, std::nullopt);
  EXPECT_FALSE(manager.running());
  EXPECT_EQ(lines(out), (Events{"[Linux] Starting global key listener...",
                                "[Linux] Starting global mouse listener (outside app window)...",
                                "[Linux] Global key/mouse listener stopped",
                                "[Linux] Global key/mouse listener stopped"}));
}

TEST_F(Listener, ReportsKeysByPositionAndNothingElse) {
  start();
  struct Case {
    const char* keys;  // xdotool key arguments
    Events reported;
  };
  const Case cases[] = {
      {"a", {"a"}},
      {"shift+a", {"a"}},
      {"Caps_Lock a Caps_Lock", {"a"}},
      {"1 0", {"1", "0"}},
      {"space", {"SPACE"}},
      {"semicolon equal comma minus slash", {";", "=", ",", "-", "/"}},
      {"grave bracketleft bracketright", {"`", "[", "]"}},
      {"backslash apostrophe", {"\\", "'"}},
      {"ctrl+a", {"a"}},
      {"ctrl+alt+a", {"a"}},
      {"alt+a", {}},
      {"alt+shift+a", {}},
      {"Alt_R+a", {"a"}},          // the right Alt is AltGr on layouts that have one
      {"ctrl+Alt_R+a", {"a"}},
      {"alt+Alt_R+a", {"a"}},
      {"Alt_R alt+a", {}},          // the right Alt's release is seen too
      {"alt+a a", {"a"}},          // Alt's release is seen
      {"F1 F10 KP_1 KP_Add Return Escape Tab BackSpace Left", {}},
      {"Shift_L ctrl alt Super_L", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after(std::string("key ") + c.keys), c.reported) << "xdotool key " << c.keys;
  }
}

// The server's keymap names letters and digits; a new one (setxkbmap) and a
// switch between the layouts of one keymap count from the next key.
class LayoutListener : public Listener {
 protected:
  void TearDown() override {
    Listener::TearDown();
    if (desktop) {
      EXPECT_TRUE(setxkbmap("-layout us"));
      desktop->lockGroup(0);
    }
  }
  // Keys by X keycode in `group`, then the sentinel: what was reported.
  std::optional<Events> tapped(unsigned group, std::initializer_list<unsigned> evdevCodes) {
    desktop->lockGroup(group);
    for (unsigned code : evdevCodes) desktop->tapKeycode(code + 8);
    desktop->tapKeycode(KEY_DOT + 8);  // "." by its place in every layout below
    return recorder.until(kSentinel);
  }
};

TEST_F(LayoutListener, NamesLettersAndDigitsByTheServersLayout) {
  start();
  struct Case {
    const char* layout;
    const char* typed;  // xdotool type: the keys that make these characters
    Events reported;
  };
  const Case cases[] = {
      {"de", "yzq1", {"y", "z", "q", "1"}},
      {"fr", "aqzwm1,", {"a", "q", "z", "w", "m", "1", ","}},
      {"us", "yzaqm,", {"y", "z", "a", "q", "m", ","}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(setxkbmap(std::string("-layout ") + c.layout));
    ASSERT_TRUE(xdotool(std::string("type ") + c.typed));
    EXPECT_EQ(tapped(0, {}), c.reported) << "typed " << c.typed << " on " << c.layout;
  }
}

TEST_F(LayoutListener, FollowsASwitchOfLayoutAtOnce) {
  ASSERT_TRUE(setxkbmap("-layout fr,ru"));
  start();
  EXPECT_EQ(tapped(0, {KEY_Q, KEY_Z}), (Events{"a", "w"}));
  EXPECT_EQ(tapped(1, {KEY_Q, KEY_Z}), (Events{"q", "z"}));  // Russian: by position
  EXPECT_EQ(tapped(0, {KEY_Q}), (Events{"a"}));
  ASSERT_TRUE(setxkbmap("-layout us,ru"));
  EXPECT_EQ(tapped(1, {KEY_Q, KEY_A}), (Events{"q", "a"}));
  EXPECT_EQ(tapped(0, {KEY_Q, KEY_A}), (Events{"q", "a"}));
}

TEST_F(Listener, TreatsAnAltHeldSinceBeforeTheStartAsHeld) {
  ASSERT_TRUE(xdotool("keydown alt"));
  start();
  EXPECT_EQ(after("key a keyup alt"), Events{});
  EXPECT_EQ(after("key a"), Events{"a"});
}

TEST_F(Listener, ReportsEveryAutoRepeatOfAHeldKey) {
  start();
  // The server starts repeating after 660 ms, then every 40 ms.
  auto reported = after("keydown a sleep 1.2 keyup a");
  ASSERT_TRUE(reported);
  EXPECT_GE(reported->size(), 3u);
  EXPECT_EQ(std::set<std::string>(reported->begin(), reported->end()), std::set<std::string>{"a"});
}

TEST_F(Listener, ReportsLeftPressesOutsideThePocorinWindowOnly) {
  start();
  struct Case {
    std::string what;
    std::string xdotoolArgs;
    Events reported;
  };
  const Case cases[] = {
      {"left on another window", on(outside, "click 1"), {Recorder::kClick}},
      {"double click outside", on(outside, "click --repeat 2 --delay 50 1"), {Recorder::kClick, Recorder::kClick}},
      {"left on the desktop", "mousemove 1200 1000 click 1", {Recorder::kClick}},
      {"left on the Pocorin window", on(app, "click 1"), {}},
      {"left on another client's window titled Pocorin", on(otherPocorin, "click 1"), {Recorder::kClick}},
      {"left on a child of it", on(appChild, "click 1"), {}},
      {"right, middle and wheel outside", on(outside, "click 3 click 2 click 4 click 5 click 6 click 7"), {}},
      {"press and release as two steps", on(outside, "mousedown 1 mouseup 1"), {Recorder::kClick}},
      {"moves alone", "mousemove 700 200 mousemove 300 300 mousemove 1000 900", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(after(c.xdotoolArgs), c.reported) << c.what;
}

TEST_F(Listener, CountsEveryPressAsOutsideWhileNoWindowIsTitledPocorin) {
  start();
  desktop->setTitle(app, "Pocorin (renamed)");
  auto reported = after(on(app, "click 1"));
  desktop->setTitle(app, "Pocorin");
  EXPECT_EQ(reported, Events{Recorder::kClick});
  EXPECT_EQ(after(on(app, "click 1")), Events{});
}

TEST_F(Listener, WithoutAMouseCallbackListensToKeysOnly) {
  testing::internal::CaptureStdout();
  start(/*withMouse=*/false);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lines(out), Events{"[Linux] Starting global key listener..."});
  EXPECT_EQ(after(on(outside, "click 1") + " key b"), Events{"b"});
}

TEST_F(Listener, ReportsNothingOnceStopped) {
  start();
  // A second listener tells when the input has been through the server.
  X11KeyboardManager witness;
  Recorder witnessed;
  ASSERT_EQ(witness.Start(nullptr, witnessed.keys(), witnessed.clicks()), std::nullopt);
  ASSERT_EQ(after("key a"), Events{"a"});
  (void)witnessed.until(kSentinel);

  (void)manager.Stop();
  ASSERT_TRUE(xdotool("key b " + on(outside, "click 1") + " key period"));
  EXPECT_EQ(witnessed.until(kSentinel), (Events{"b", Recorder::kClick}));
  EXPECT_EQ(recorder.all(), Events{});
  (void)witness.Stop();
}

TEST_F(Listener, CanBeStoppedFromItsOwnCallback) {
  std::atomic<int> calls{0};
  ASSERT_EQ(manager.Start(nullptr,
                          [&](const std::string&) {
                            ++calls;
                            (void)manager.Stop();
                          },
                          {}),
            std::nullopt);
  ASSERT_TRUE(xdotool("key a b c"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(manager.running());
}

TEST_F(Listener, ASecondStartReplacesTheFirstListener) {
  start();
  start();
  EXPECT_EQ(after("key a"), Events{"a"});  // once, not once per start
  // the sentinel's own event is consumed by after(); nothing else is left
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.all(), Events{});
}

TEST_F(Listener, StaysWellWhenWindowsComeAndGoDuringClicks) {
  start();
  for (int i = 0; i < 5; ++i) {
    XWindow passing = desktop->createWindow("passing", 700, 500, 100, 100);
    ASSERT_TRUE(xdotool(on(passing, "click 1")));
    desktop->destroyWindow(passing);
  }
  // Each press lands on a window that may be gone by the lookup: outside either way.
  Events clicks(5, Recorder::kClick);
  clicks.push_back("a");
  EXPECT_EQ(after("key a"), clicks);
}
