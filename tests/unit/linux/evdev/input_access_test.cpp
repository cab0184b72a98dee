// The line that explains why no keyboard could be read, case by case, and the
// choice of listener for a session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/diag.hpp"
#include "linux/evdev/keyboard_evdev.hpp"
#include "linux/evdev/input_access.hpp"
#include "linux/session_listener.hpp"

namespace {

using linuxinput::AccessFacts;
using linuxinput::accessDiagnosis;

AccessFacts facts(bool exists, int nodes, int denied, bool groupExists, bool listed, bool inProcess) {
  AccessFacts f;
  f.folder = "/dev/input";
  f.folderExists = exists;
  f.eventNodes = nodes;
  f.deniedNodes = denied;
  f.user = "ada";
  f.groupExists = groupExists;
  f.groupListed = listed;
  f.groupInProcess = inProcess;
  return f;
}

constexpr const char* kFallback = " Listening through X11 instead, which hears X11 programs only.";

TEST(InputAccess, SaysWhyNoKeyboardCanBeReadAndWhatToDo) {
  struct Case {
    const char* what;
    AccessFacts facts;
    std::string line;
  };
  const Case cases[] = {
      {"no folder", facts(false, 0, 0, true, false, false),
       std::string("No keyboard to read: there is no /dev/input on this system.") + kFallback},
      {"an empty folder", facts(true, 0, 0, true, false, false),
       std::string("No keyboard to read: /dev/input holds no event devices.") + kFallback},
      {"devices, none a keyboard", facts(true, 2, 0, true, false, false),
       std::string("No keyboard to read: none of the 2 devices in /dev/input is a keyboard.") + kFallback},
      {"not in the group", facts(true, 5, 5, true, false, false),
       std::string("Cannot read the keyboards in /dev/input: ada is not in the input group. Run: sudo usermod "
                   "-aG input ada and log in again, or install the udev uaccess rule that README shows.") +
           kFallback},
      {"added, not logged in again", facts(true, 5, 5, true, true, false),
       std::string("Cannot read the keyboards in /dev/input: ada was added to the input group after this "
                   "session began; log out and in again (or restart) to take it up.") +
           kFallback},
      {"in the group, still denied", facts(true, 5, 3, true, true, true),
       std::string("Cannot read the keyboards in /dev/input: permission denied although this program runs in "
                   "the input group; check the devices' owner and mode (ls -l /dev/input).") +
           kFallback},
      {"no such group", facts(true, 5, 5, false, false, false),
       std::string("Cannot read the keyboards in /dev/input: this system has no input group; give the "
                   "logged-in user access with the udev uaccess rule that README shows.") +
           kFallback},
  };
  for (const auto& c : cases) EXPECT_EQ(accessDiagnosis(c.facts), c.line) << c.what;
  AccessFacts fine = facts(true, 5, 4, true, false, false);
  fine.keyboards = 1;
  EXPECT_EQ(accessDiagnosis(fine), "");
}

TEST(InputAccess, AnUnknownUserIsNamedAsTheShellWould) {
  AccessFacts f = facts(true, 1, 1, true, false, false);
  f.user.clear();
  EXPECT_NE(accessDiagnosis(f).find("sudo usermod -aG input $USER "), std::string::npos) << accessDiagnosis(f);
}

TEST(SessionChoice, WaylandByDisplayOrSessionType) {
  using linuxinput::isWaylandSession;
  EXPECT_TRUE(isWaylandSession("wayland-0", nullptr));
  EXPECT_TRUE(isWaylandSession(nullptr, "wayland"));
  EXPECT_TRUE(isWaylandSession("wayland-1", "x11"));
  EXPECT_FALSE(isWaylandSession("", "x11"));
  EXPECT_FALSE(isWaylandSession(nullptr, nullptr));
  EXPECT_FALSE(isWaylandSession(nullptr, "tty"));
}

// A listener that records what it was asked.
class RecordingManager : public KeyboardManager {
 public:
  Error Start(shell::Context*, KeyCallback, MouseCallback) override {
    ++starts;
    return std::nullopt;
  }
  Error Stop() override {
    ++stops;
    return std::nullopt;
  }
  int starts = 0;
  int stops = 0;
};

class Lines {
 public:
  Lines() {
    diag::setLineSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~Lines() { diag::setLineSink({}); }
  std::vector<std::string> lines;
};

TEST(SessionChoice, FallsBackToX11WithOneLineWhenNoKeyboardCanBeOpened) {
  const auto empty = std::filesystem::temp_directory_path() / ("pocorin-empty-input-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  struct Case {
    const char* what;
    std::string folder;
    std::string line;
  };
  const Case cases[] = {
      {"missing folder", (empty / "missing").string(),
       "[Linux] No keyboard to read: there is no " + (empty / "missing").string() + " on this system." + kFallback},
      {"empty folder", empty.string(),
       "[Linux] No keyboard to read: " + empty.string() + " holds no event devices." + kFallback},
  };
  for (const auto& c : cases) {
    auto x11 = std::make_shared<RecordingManager>();
    int evdevStarts = 0;
    linuxinput::SessionKeyboardManager manager(
        [&] { return std::make_unique<EvdevKeyboardManager>(EvdevSettings{c.folder, {}, nullptr, {}}); },
        [&] { return x11; }, [&] { ++evdevStarts; });
    Lines output;
    EXPECT_EQ(manager.Start(nullptr, [](const std::string&) {}, [] {}), std::nullopt) << c.what;
    EXPECT_EQ(output.lines, std::vector<std::string>{c.line}) << c.what;
    EXPECT_STREQ(manager.serving(), "x11") << c.what;
    EXPECT_EQ(x11->starts, 1) << c.what;
    EXPECT_EQ(evdevStarts, 0) << c.what;
    EXPECT_EQ(manager.Stop(), std::nullopt);
    EXPECT_EQ(x11->stops, 1) << c.what;
  }
  std::filesystem::remove_all(empty);
}

TEST(SessionChoice, AnX11SessionNeverTriesEvdevAndARestartStopsTheFirstListener) {
  auto x11 = std::make_shared<RecordingManager>();
  linuxinput::SessionKeyboardManager manager({}, [&] { return x11; });
  Lines output;
  EXPECT_EQ(manager.Start(nullptr, {}, {}), std::nullopt);
  EXPECT_EQ(manager.Start(nullptr, {}, {}), std::nullopt);
  EXPECT_TRUE(output.lines.empty());
  EXPECT_STREQ(manager.serving(), "x11");
  EXPECT_EQ(x11->starts, 2);
  EXPECT_EQ(x11->stops, 1);
}

}  // namespace
