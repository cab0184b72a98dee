// The X11 listener's pauses against a real X server (run under
// tests/lib/with-xvfb --wm): the login session's gate, with a stand-in login
// manager on a private bus flipping LockedHint and Active as logind does,
// and the X screen saver's state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/x11/desktop.hpp"
#include "fakes/dbus/fake_logind.hpp"
#include "linux/input/logind_gate.hpp"
#include "linux/x11/keyboard_x11.hpp"
#include "linux/x11/screen_saver.hpp"
#include "fakes/dbus/private_bus.hpp"

// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

namespace {

template <class Test>
bool eventually(Test test) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
    if (test()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(ListenerLock, DropsKeysAndClicksWhileTheSessionIsLockedOrInactiveAndQueuesNothing) {
  auto desktop = x11test::Desktop::open();
  if (!desktop || !desktop->hasExtension("RECORD")) GTEST_SKIP() << "run under tests/lib/with-xvfb --wm";
  if (!x11test::xdotool("version")) GTEST_SKIP() << "xdotool is missing";
  testbus::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  testbus::FakeLogind logind(bus.address(), true);
  linuxinput::LogindGate gate(bus.address());
  ASSERT_TRUE(gate.following());
  const XWindow outside = desktop->createWindow("outside", 600, 100, 300, 300);
  const std::string clickOutside = "mousemove --window " + std::to_string(outside) + " 20 20 click 1";

  // Every event the listener would report asks the gate first: the test
  // waits for the asking, so that it knows the listener has judged the
  // event before the gate opens again.
  std::atomic<int> asked{0};
  X11KeyboardManager manager(X11Settings{[&] {
    ++asked;
    return gate.allowed();
  }});
  x11test::Recorder recorder;
  ASSERT_EQ(manager.Start(nullptr, recorder.keys(), recorder.clicks()), std::nullopt);

  struct Case {
    const char* what;
    const char* property;
    bool closing;  // the property's value that closes the gate
  };
  const Case cases[] = {
      {"locked", "LockedHint", true},
      {"another session in front", "Active", false},
  };
  for (const Case& c : cases) {
    logind.set(c.property, c.closing);
    ASSERT_TRUE(eventually([&] { return !gate.allowed(); })) << c.what;
    const int before = asked;
    ASSERT_TRUE(x11test::xdotool("key a b " + clickOutside));
    EXPECT_TRUE(eventually([&] { return asked >= before + 3; })) << c.what << ": the listener heard the input";
    logind.set(c.property, !c.closing);
    ASSERT_TRUE(eventually([&] { return gate.allowed(); })) << c.what;
    ASSERT_TRUE(x11test::xdotool("key period"));
    EXPECT_EQ(recorder.until("."), Events{}) << c.what << ": dropped, not kept for later";
  }
  ASSERT_TRUE(x11test::xdotool("key a " + clickOutside + " key period"));
  EXPECT_EQ(recorder.until("."), (Events{"a", x11test::Recorder::kClick})) << "active and unlocked: heard";
  EXPECT_EQ(manager.Stop(), std::nullopt);
}

TEST(ScreenSaver, IsOnOnlyWhileTheServerSaysSo) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) GTEST_SKIP() << "run under tests/lib/with-xvfb";
  EXPECT_FALSE(screenSaverOn(display));
  XForceScreenSaver(display, ScreenSaverActive);
  EXPECT_TRUE(screenSaverOn(display));
  XForceScreenSaver(display, ScreenSaverReset);
  EXPECT_FALSE(screenSaverOn(display));
  XCloseDisplay(display);
  EXPECT_FALSE(screenSaverOn(nullptr));
}

}  // namespace
