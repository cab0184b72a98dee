// The privacy gate against a stand-in login manager on a private D-Bus bus:
// input is heard only while the session is active and not locked.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "linux/input/logind_gate.hpp"
#include "fakes/dbus/fake_logind.hpp"
#include "fakes/dbus/private_bus.hpp"

namespace {

using namespace std::chrono_literals;

using testbus::FakeLogind;
using testbus::PrivateBus;

bool becomes(const linuxinput::LogindGate& gate, bool allowed) {
  for (auto deadline = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < deadline;) {
    if (gate.allowed() == allowed) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(LogindGate, HearsInputOnlyWhileTheSessionIsActiveAndUnlocked) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakeLogind logind(bus.address(), true);
  linuxinput::LogindGate gate(bus.address());
  EXPECT_TRUE(gate.following());
  EXPECT_EQ(gate.problem(), "");
  EXPECT_TRUE(gate.allowed());
  logind.set("LockedHint", true);
  EXPECT_TRUE(becomes(gate, false)) << "locked";
  logind.set("LockedHint", false);
  EXPECT_TRUE(becomes(gate, true)) << "unlocked";
  logind.set("Active", false);
  EXPECT_TRUE(becomes(gate, false)) << "another session in front";
  logind.set("LockedHint", true);
  logind.set("Active", true);
  EXPECT_TRUE(becomes(gate, false)) << "back in front, but locked";
  logind.set("LockedHint", false);
  EXPECT_TRUE(becomes(gate, true)) << "back and unlocked";
}

TEST(LogindGate, StaysOpenAndSaysWhyWithoutALoginManager) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  linuxinput::LogindGate noLogind(bus.address());
  EXPECT_FALSE(noLogind.following());
  EXPECT_TRUE(noLogind.allowed());
  EXPECT_EQ(noLogind.problem(), "no login session of this program");
  linuxinput::LogindGate noBus("unix:path=/nonexistent/bus");
  EXPECT_TRUE(noBus.allowed());
  EXPECT_EQ(noBus.problem(), "no system bus");
}

}  // namespace
