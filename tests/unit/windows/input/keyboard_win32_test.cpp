// The Windows listener and taskbar hiding (both in keyboard_win32), and App
// driving that listener, run on the simulated desktop of
// tests/fakes/user32_sim: hooks are called on the listener thread from inside
// GetMessageW, as the system does.
#include "windows/input/keyboard_win32.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/app.hpp"
#include "core/diag.hpp"
#include "fakes/user32_sim.hpp"
#include "windows/session/session_lock_win32.hpp"
#include "windows/win32/wide.hpp"

using namespace pocorin;
using windows::input::WindowsKeyboardManager;

namespace {

using namespace std::chrono_literals;
using user32sim::asArg;

constexpr const char* kKeyLine = "[Windows] Starting global key listener...";
constexpr const char* kMouseLine = "[Windows] Starting global mouse listener (outside app window)...";
constexpr const char* kStoppedLine = "[Windows] Global key/mouse listener stopped";
constexpr const char* kNotFoundLine = "[Windows] Window not found, retrying...";
constexpr const char* kHiddenLine = "[Windows] Window hidden from taskbar";
constexpr const char* kSuccessLine = "[Windows] Successfully hidden from taskbar";
constexpr const char* kGaveUpLine = "[Windows] Failed to hide from taskbar after retries";
constexpr const char* kWait = "(wait)";

// Collects diagnostic lines (and, for the taskbar task, its waits) in order.
class Lines {
 public:
  void add(std::string_view text) {
    std::lock_guard guard(lock_);
    lines_.emplace_back(text);
  }
  std::vector<std::string> get() const {
    std::lock_guard guard(lock_);
    return lines_;
  }
  void clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

// What the listener reported through its callbacks.
struct Reports {
  std::mutex lock;
  std::vector<std::string> keys;
  int clicks = 0;

  std::vector<std::string> takeKeys() {
    std::lock_guard guard(lock);
    return std::exchange(keys, {});
  }
  int takeClicks() {
    std::lock_guard guard(lock);
    return std::exchange(clicks, 0);
  }
};

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user32sim::reset());
    core::setLineSink([this](std::string_view text) { lines.add(text); });
  }
  void TearDown() override {
    core::setLineSink({});
    EXPECT_TRUE(user32sim::reset()) << "a listener thread did not leave GetMessageW";
  }

  core::KeyCallback keyRecorder() {
    return [this](const std::string& name) {
      std::lock_guard guard(reports.lock);
      reports.keys.push_back(name);
    };
  }
  core::MouseCallback clickRecorder() {
    return [this] {
      std::lock_guard guard(reports.lock);
      ++reports.clicks;
    };
  }

  // Starts a listener and, when it started, waits until its thread serves hooks.
  std::shared_ptr<windows::input::WindowsKeyboardManager> start(bool withMouse, core::Error* error = nullptr) {
    auto manager = WindowsKeyboardManager::create();
    core::Error result = manager->Start(nullptr, keyRecorder(), withMouse ? clickRecorder() : core::MouseCallback{});
    if (error) *error = result;
    if (!result) {
      EXPECT_TRUE(user32sim::waitUntilWaiting(listenerThread(), true));
    }
    return manager;
  }

  static DWORD listenerThread() {
    auto installs = user32sim::calls("SetWindowsHookExW");
    return installs.empty() ? 0 : installs.front().thread;
  }

  Lines lines;
  Reports reports;
};

// ---- starting ----

TEST_F(DesktopTest, StartInstallsBothHooksOnTheThreadThatServesThem) {
  core::Error error = "unset";
  auto manager = start(true, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kKeyLine, kMouseLine}));

  auto installs = user32sim::calls("SetWindowsHookExW");
  ASSERT_EQ(installs.size(), 2u);
  EXPECT_EQ(installs[0].args, (std::vector<std::int64_t>{WH_KEYBOARD_LL, asArg(&windows::input::keyboardCallback), 0, 0}));
  EXPECT_EQ(installs[1].args, (std::vector<std::int64_t>{WH_MOUSE_LL, asArg(&windows::input::mouseLLCallback), 0, 0}));
  EXPECT_EQ(installs[0].thread, installs[1].thread);
  EXPECT_NE(installs[0].thread, GetCurrentThreadId());

  auto waits = user32sim::calls("GetMessageW");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].thread, installs[0].thread);
  EXPECT_EQ(waits[0].args, (std::vector<std::int64_t>{0, 0, 0}));

  EXPECT_TRUE(manager->running);
  EXPECT_NE(manager->keyHookID.load(), nullptr);
  EXPECT_NE(manager->mouseHookID.load(), nullptr);
  EXPECT_EQ(windows::input::activeManager.load(), manager);

  // The thread raises itself above normal before its first hook: a hook
  // procedure that answers late is removed by Windows.
  auto raised = user32sim::calls("SetThreadPriority");
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].args, (std::vector<std::int64_t>{-2, THREAD_PRIORITY_ABOVE_NORMAL}));  // -2: the current thread
  EXPECT_EQ(raised[0].thread, installs[0].thread);
}

TEST_F(DesktopTest, AnEmptyMouseCallbackListensToTheKeyboardOnly) {
  auto manager = start(false);
  EXPECT_EQ(lines.get(), std::vector<std::string>{kKeyLine});
  EXPECT_EQ(user32sim::hooksInstalled(WH_KEYBOARD_LL), 1u);
  EXPECT_EQ(user32sim::hooksInstalled(WH_MOUSE_LL), 0u);
  EXPECT_EQ(manager->mouseHookID.load(), nullptr);

  EXPECT_FALSE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{5, 5}));
  EXPECT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'Q'));
  EXPECT_EQ(reports.takeKeys(), std::vector<std::string>{"q"});
  EXPECT_EQ(reports.takeClicks(), 0);
}

TEST_F(DesktopTest, HookInstallFailuresLeaveNoHookBehind) {
  struct Case {
    int failingHook;
    const char* error;
    std::vector<std::string> lines;
    std::size_t installAttempts;
    std::size_t unhooks;  // the keyboard hook is taken back when the mouse hook fails
  };
  const Case cases[] = {
      {WH_KEYBOARD_LL, "failed to set keyboard hook", {kKeyLine}, 1, 0},
      {WH_MOUSE_LL, "failed to set mouse hook", {kKeyLine, kMouseLine}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ASSERT_TRUE(user32sim::reset());
    lines.clear();
    user32sim::failHookInstall(c.failingHook, ERROR_ACCESS_DENIED);

    core::Error error;
    auto manager = start(true, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(lines.get(), c.lines);
    EXPECT_EQ(user32sim::calls("SetWindowsHookExW").size(), c.installAttempts);
    EXPECT_EQ(user32sim::calls("UnhookWindowsHookEx").size(), c.unhooks);
    EXPECT_EQ(user32sim::hooksInstalled(WH_KEYBOARD_LL) + user32sim::hooksInstalled(WH_MOUSE_LL), 0u);
    EXPECT_EQ(manager->keyHookID.load(), nullptr);
    EXPECT_EQ(manager->mouseHookID.load(), nullptr);
    EXPECT_TRUE(user32sim::calls("GetMessageW").empty()) << "a failed start must not serve a message loop";
    EXPECT_TRUE(manager->running) << "running stays set until Stop";
    EXPECT_EQ(windows::input::activeManager.load(), manager) << "named even when the installation failed";

    // Stopping the failed listener removes nothing and still reports.
    user32sim::clearCalls();
    lines.clear();
    EXPECT_FALSE(manager->Stop());
    EXPECT_TRUE(user32sim::calls("UnhookWindowsHookEx").empty());
    EXPECT_EQ(lines.get(), std::vector<std::string>{kStoppedLine});
    EXPECT_FALSE(manager->running);
  }
}

// ---- the hook procedures ----

TEST_F(DesktopTest, KeyboardHookReportsKeyDownsOfNamedKeysAndPassesEverythingOn) {
  struct Case {
    int nCode;
    UINT message;
    DWORD vkCode;
    const char* reported;  // nullptr: nothing
  };
  const Case cases[] = {
      {HC_ACTION, WM_KEYDOWN, 'A', "a"},
      {HC_ACTION, WM_KEYDOWN, '7', "7"},
      {HC_ACTION, WM_KEYDOWN, 32, "SPACE"},
      {HC_ACTION, WM_KEYDOWN, 186, ";"},
      {HC_ACTION, WM_KEYDOWN, 220, "\\"},
      {HC_ACTION, WM_KEYDOWN, 222, "'"},
      {3, WM_KEYDOWN, 'Z', "z"},                // any non-negative code acts
      {-1, WM_KEYDOWN, 'A', nullptr},           // negative: pass on untouched
      {-2147483647 - 1, WM_KEYDOWN, 'A', nullptr},
      {HC_ACTION, WM_SYSKEYDOWN, 'A', nullptr},  // Alt held
      {HC_ACTION, WM_SYSKEYDOWN, 121, nullptr},  // F10
      {HC_ACTION, WM_KEYUP, 'A', nullptr},
      {HC_ACTION, WM_SYSKEYUP, 'A', nullptr},
      {HC_ACTION, WM_KEYDOWN, 97, nullptr},  // keypad 1
      {HC_ACTION, WM_KEYDOWN, 112, nullptr},  // F1
      {HC_ACTION, WM_KEYDOWN, 16, nullptr},   // Shift
      {HC_ACTION, WM_KEYDOWN, 13, nullptr},   // Enter
      {HC_ACTION, WM_KEYDOWN, 'A' + 256, nullptr},
  };
  start(true);
  const DWORD thread = listenerThread();
  LRESULT next = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nCode " << c.nCode << " message " << c.message << " vk " << c.vkCode);
    user32sim::clearCalls();
    user32sim::setNextHookResult(++next);  // a different answer each time: it must come back as it was
    LPARAM lParam = 0;
    auto result = user32sim::deliverKeyboard(c.nCode, c.message, c.vkCode, &lParam);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, next);
    auto passed = user32sim::calls("CallNextHookEx");
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].args, (std::vector<std::int64_t>{0, c.nCode, c.message, lParam}));
    EXPECT_EQ(passed[0].thread, thread);
    auto keys = reports.takeKeys();
    if (c.reported) {
      EXPECT_EQ(keys, std::vector<std::string>{c.reported});
    } else {
      EXPECT_TRUE(keys.empty());
    }
  }
}

TEST_F(DesktopTest, EveryKeyDownOfAHeldKeyIsReported) {
  start(true);
  for (int repeat = 0; repeat < 3; ++repeat) ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'K'));
  ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYUP, 'K'));
  EXPECT_EQ(reports.takeKeys(), (std::vector<std::string>{"k", "k", "k"}));
}

TEST_F(DesktopTest, WhileThePrivacyGateIsClosedNothingIsReportedAndEveryEventPassesOn) {
  user32sim::createWindow(L"Pocorin", nullptr, 0, {100, 100, 400, 400});
  std::atomic<bool> open{true};
  std::atomic<int> asked{0};
  auto manager = WindowsKeyboardManager::create();
  manager->inputAllowed = [&] {
    ++asked;
    return open.load();
  };
  ASSERT_EQ(manager->Start(nullptr, keyRecorder(), clickRecorder()), std::nullopt);
  ASSERT_TRUE(user32sim::waitUntilWaiting(listenerThread(), true));
  struct Case {
    bool open;
    std::vector<std::string> keys;
    int clicks;
  };
  const Case cases[] = {{true, {"a"}, 1}, {false, {}, 0}, {true, {"a"}, 1}};
  for (const Case& c : cases) {
    open = c.open;
    user32sim::clearCalls();
    ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
    ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{600, 600}));
    EXPECT_EQ(user32sim::calls("CallNextHookEx").size(), 2u) << "both events go on, gate open or not";
    EXPECT_EQ(reports.takeKeys(), c.keys) << (c.open ? "open" : "closed");
    EXPECT_EQ(reports.takeClicks(), c.clicks) << (c.open ? "open" : "closed");
  }
  EXPECT_EQ(asked, 6) << "asked once per event";
  (void)manager->Stop();
}

TEST_F(DesktopTest, MouseHookReportsLeftPressesOutsideTheProgramsWindow) {
  HWND app = user32sim::createWindow(L"Pocorin", nullptr, 0, {100, 100, 400, 400});
  HWND view = user32sim::createWindow(L"web view", app, 0, {110, 110, 390, 390});
  user32sim::createWindow(L"web view content", view, 0, {120, 120, 380, 380});
  user32sim::createWindow(L"menu", app, 0, {380, 380, 480, 480});  // a pop-up the program owns
  user32sim::createWindow(L"Terminal", nullptr, 0, {500, 0, 900, 400});
  user32sim::createWindow(L"Left monitor", nullptr, 0, {-1920, 0, 0, 1080});

  struct Case {
    const char* what;
    int nCode;
    UINT message;
    POINT point;
    int clicks;
  };
  const Case cases[] = {
      {"on the program's frame", HC_ACTION, WM_LBUTTONDOWN, {105, 105}, 0},
      {"on its web view's border", HC_ACTION, WM_LBUTTONDOWN, {112, 112}, 0},
      {"deep inside its web view", HC_ACTION, WM_LBUTTONDOWN, {200, 200}, 0},
      {"on its pop-up beyond the frame", HC_ACTION, WM_LBUTTONDOWN, {450, 450}, 0},
      {"on another window", HC_ACTION, WM_LBUTTONDOWN, {600, 100}, 1},
      {"on another monitor, left of the origin", HC_ACTION, WM_LBUTTONDOWN, {-5, 300}, 1},
      {"where no window lies", HC_ACTION, WM_LBUTTONDOWN, {3000, 3000}, 1},
      {"negative code", -1, WM_LBUTTONDOWN, {600, 100}, 0},
      {"release", HC_ACTION, WM_LBUTTONUP, {600, 100}, 0},
      {"right button", HC_ACTION, WM_RBUTTONDOWN, {600, 100}, 0},
      {"middle button", HC_ACTION, WM_MBUTTONDOWN, {600, 100}, 0},
      {"wheel", HC_ACTION, WM_MOUSEWHEEL, {600, 100}, 0},
      {"move", HC_ACTION, WM_MOUSEMOVE, {600, 100}, 0},
  };
  start(true);
  LRESULT next = -100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    user32sim::clearCalls();
    user32sim::setNextHookResult(--next);
    LPARAM lParam = 0;
    auto result = user32sim::deliverMouse(c.nCode, c.message, c.point, &lParam);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, next);
    auto passed = user32sim::calls("CallNextHookEx");
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].args, (std::vector<std::int64_t>{0, c.nCode, c.message, lParam}));
    EXPECT_EQ(reports.takeClicks(), c.clicks);

    // Only a left press is looked at, and then with the point as it came.
    auto hitTests = user32sim::calls("WindowFromPoint");
    if (c.nCode >= 0 && c.message == WM_LBUTTONDOWN) {
      ASSERT_EQ(hitTests.size(), 1u);
      EXPECT_EQ(hitTests[0].args, (std::vector<std::int64_t>{c.point.x, c.point.y}));
      auto lookups = user32sim::calls("FindWindowExW");
      ASSERT_EQ(lookups.size(), 1u) << "the program's window is the first titled so";
      EXPECT_EQ(lookups[0].text, L"Pocorin");
      EXPECT_EQ(lookups[0].args, (std::vector<std::int64_t>{0, 0, 0, lookups[0].args[3]}))
          << "top-level windows, from the first, no class name";
    } else {
      EXPECT_TRUE(hitTests.empty());
      EXPECT_TRUE(user32sim::calls("FindWindowExW").empty());
    }
  }
}

TEST_F(DesktopTest, EveryLeftPressCountsAsOutsideWhileTheProgramsWindowIsMissing) {
  HWND app = user32sim::createWindow(L"Pocorin", nullptr, 0, {0, 0, 300, 300});
  user32sim::createWindow(L"Pocorin", app, 0, {0, 0, 300, 300});  // a child is no top-level window
  start(true);
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{50, 50}));
  EXPECT_EQ(reports.takeClicks(), 0);

  user32sim::destroyWindow(app);  // looked up afresh at every click
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{50, 50}));
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{50, 50}));
  EXPECT_EQ(reports.takeClicks(), 2);
}

TEST_F(DesktopTest, AnotherProgramsWindowOfTheSameTitleCountsAsOutside) {
  // Another program's top-level "Pocorin" (an Explorer window on the install
  // folder, a second instance), there before the program's own.
  HWND foreign = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW, {500, 0, 900, 400});
  user32sim::setWindowProcess(foreign, user32sim::kOtherProcess);
  EXPECT_EQ(windows::input::findOwnWindow(L"Pocorin"), nullptr);
  HWND own = user32sim::createWindow(L"Pocorin", nullptr, 0, {100, 100, 400, 400});
  EXPECT_EQ(windows::input::findOwnWindow(L"Pocorin"), own);

  start(true);
  struct Case {
    const char* what;
    POINT point;
    int clicks;
  };
  const Case cases[] = {
      {"on the other program's Pocorin", {600, 100}, 1},
      {"on the program's own", {150, 150}, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, c.point));
    EXPECT_EQ(reports.takeClicks(), c.clicks) << c.what;
  }
  user32sim::destroyWindow(own);
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{600, 100}));
  EXPECT_EQ(reports.takeClicks(), 1) << "the other program's window alone is never taken for the program's";
}

TEST(WindowIsDescendantOf, WalksParentsUpToTheTop) {
  ASSERT_TRUE(user32sim::reset());
  HWND app = user32sim::createWindow(L"Pocorin");
  HWND child = user32sim::createWindow(L"child", app);
  HWND grandchild = user32sim::createWindow(L"grandchild", child);
  HWND other = user32sim::createWindow(L"other");
  HWND otherChild = user32sim::createWindow(L"other child", other);
  struct Case {
    HWND ancestor;
    HWND window;
    bool below;
  };
  const Case cases[] = {
      {app, app, true},         {app, child, true},         {app, grandchild, true}, {app, other, false},
      {app, otherChild, false}, {child, app, false},        {app, nullptr, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(windows::input::windowIsDescendantOf(cases[i].ancestor, cases[i].window), cases[i].below);
  }
  EXPECT_TRUE(user32sim::reset());
}

// ---- stopping ----

TEST_F(DesktopTest, StopRemovesBothHooksAndIsHarmlessTwice) {
  auto manager = start(true);
  HHOOK keyboard = manager->keyHookID;
  HHOOK mouse = manager->mouseHookID;
  user32sim::clearCalls();
  lines.clear();

  EXPECT_FALSE(manager->Stop());
  auto unhooks = user32sim::calls("UnhookWindowsHookEx");
  ASSERT_EQ(unhooks.size(), 2u);
  EXPECT_EQ(unhooks[0].args[0], asArg(mouse));
  EXPECT_EQ(unhooks[1].args[0], asArg(keyboard));
  EXPECT_EQ(lines.get(), std::vector<std::string>{kStoppedLine});
  EXPECT_FALSE(manager->running);
  EXPECT_EQ(manager->keyHookID.load(), nullptr);
  EXPECT_EQ(manager->mouseHookID.load(), nullptr);
  EXPECT_EQ(windows::input::activeManager.load(), manager) << "Stop leaves activeManager alone";

  // No hook is left to call, so nothing more is reported.
  EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
  EXPECT_FALSE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{1, 1}));
  EXPECT_TRUE(reports.takeKeys().empty());

  user32sim::clearCalls();
  EXPECT_FALSE(manager->Stop());
  EXPECT_TRUE(user32sim::calls("UnhookWindowsHookEx").empty());
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kStoppedLine, kStoppedLine}));
}

TEST_F(DesktopTest, UnhookFailures) {
  struct Case {
    int failingHook;
    std::wstring systemText;  // as the system words it, line break included
    core::Error error;
    bool stoppedLine;
    bool keyboardHookKept;
  };
  const Case cases[] = {
      {WH_KEYBOARD_LL, L"Access is denied.\r\n", "failed to unhook keyboard: Access is denied.", false, true},
      {WH_KEYBOARD_LL, L"Der Zugriff wurde verweigert. \u00fc\r\n",
       "failed to unhook keyboard: Der Zugriff wurde verweigert. \u00fc", false, true},
      {WH_KEYBOARD_LL, L"", "failed to unhook keyboard: error 5", false, true},  // no text for the code
      {WH_MOUSE_LL, L"Access is denied.\r\n", std::nullopt, true, false},  // ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(windows::win32::narrow(c.systemText));
    ASSERT_TRUE(user32sim::reset());
    auto manager = start(true);
    HHOOK keyboard = manager->keyHookID;
    lines.clear();
    user32sim::setErrorText(ERROR_ACCESS_DENIED, c.systemText);
    user32sim::failUnhook(c.failingHook, ERROR_ACCESS_DENIED);

    EXPECT_EQ(manager->Stop(), c.error);
    EXPECT_EQ(lines.get(), c.stoppedLine ? std::vector<std::string>{kStoppedLine} : std::vector<std::string>{});
    EXPECT_EQ(manager->keyHookID.load(), c.keyboardHookKept ? keyboard : nullptr);
    EXPECT_EQ(manager->mouseHookID.load(), nullptr) << "the mouse handle is dropped whatever happened";
    EXPECT_FALSE(manager->running);
  }
}

TEST_F(DesktopTest, MessageLoopDispatchesPostedMessagesAndEndsOnQuitOrOnceStopped) {
  auto manager = start(true);
  DWORD thread = listenerThread();

  // While running, a posted message is translated, dispatched, and the loop goes on.
  ASSERT_TRUE(PostThreadMessageW(thread, WM_USER, 7, 9));
  ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'B'));  // served after the message
  EXPECT_EQ(reports.takeKeys(), std::vector<std::string>{"b"});
  auto translated = user32sim::calls("TranslateMessage");
  auto dispatched = user32sim::calls("DispatchMessageW");
  ASSERT_EQ(translated.size(), 1u);
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(translated[0].args, (std::vector<std::int64_t>{WM_USER, 7, 9}));
  EXPECT_EQ(dispatched[0].args, translated[0].args);
  EXPECT_EQ(user32sim::calls("GetMessageW").size(), 2u);

  // Stop ends the thread it started: its loop leaves at the quit message
  // Stop posts, dispatches nothing more, and kills its timer.
  user32sim::clearCalls();
  ASSERT_FALSE(manager->Stop());
  EXPECT_TRUE(user32sim::waitUntilWaiting(thread, false));
  EXPECT_TRUE(eventually([] { return user32sim::timersSet() == 0; }));
  std::this_thread::sleep_for(20ms);  // give a wrong loop the chance to wait again
  EXPECT_TRUE(user32sim::waitingThreads().empty());
  EXPECT_TRUE(user32sim::calls("GetMessageW").empty());
  EXPECT_TRUE(user32sim::calls("DispatchMessageW").empty());
  auto quits = user32sim::calls("PostThreadMessageW");
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_EQ(quits[0].args, (std::vector<std::int64_t>{thread, WM_QUIT, 0, 0}));

  // A running listener's loop ends on the thread's quit message, without dispatching it.
  auto second = start(true);
  DWORD secondThread = user32sim::calls("SetWindowsHookExW").front().thread;
  user32sim::clearCalls();
  ASSERT_TRUE(PostThreadMessageW(secondThread, WM_QUIT, 0, 0));
  EXPECT_TRUE(user32sim::waitUntilWaiting(secondThread, false));
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(user32sim::calls("DispatchMessageW").empty());
  EXPECT_TRUE(user32sim::calls("GetMessageW").empty());
  EXPECT_TRUE(second->running) << "only Stop clears running";
  EXPECT_FALSE(second->Stop());
}

TEST_F(DesktopTest, TheNewestListenerServesTheHooksOfEveryListener) {
  auto first = start(true);
  user32sim::clearCalls();
  Reports secondReports;
  auto second = WindowsKeyboardManager::create();
  ASSERT_FALSE(second->Start(
      nullptr,
      [&](const std::string& name) {
        std::lock_guard guard(secondReports.lock);
        secondReports.keys.push_back(name);
      },
      {}));
  EXPECT_EQ(windows::input::activeManager.load(), second);
  ASSERT_TRUE(user32sim::waitUntilWaiting(listenerThread(), true));
  // The first listener's hooks are older; the simulated desktop calls the
  // newest hook, so remove the second's to reach the first's procedure.
  ASSERT_FALSE(second->Stop());
  ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'M'));
  EXPECT_TRUE(reports.takeKeys().empty());
  EXPECT_EQ(secondReports.takeKeys(), std::vector<std::string>{"m"});
}

// ---- taskbar hiding ----

class TaskbarTest : public DesktopTest {
 protected:
  // Runs the task with waits recorded among the lines.
  void run(const std::function<void()>& alsoOnWait = {}) {
    windows::input::runTaskbarHiding("Pocorin", [&] {
      lines.add(kWait);
      if (alsoOnWait) alsoOnWait();
    });
  }
  static std::vector<std::string> repeated(std::vector<std::string> attempt, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), attempt.begin(), attempt.end());
    return all;
  }
};

TEST_F(TaskbarTest, AWindowFoundAtOnceIsHiddenWithoutWaiting) {
  constexpr LONG kOtherBits = 0x00000100 | 0x00000008;  // stay as they are
  HWND window = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW | kOtherBits);
  run();
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine}));
  EXPECT_EQ(user32sim::exStyleOf(window), WS_EX_TOOLWINDOW | kOtherBits);

  auto writes = user32sim::calls("SetWindowLongW");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].args, (std::vector<std::int64_t>{asArg(window), GWL_EXSTYLE, WS_EX_TOOLWINDOW | kOtherBits}));
  auto moves = user32sim::calls("SetWindowPos");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].args, (std::vector<std::int64_t>{asArg(window), 0, 0, 0, 0, 0, 0x0037}));
  for (const auto& lookup : user32sim::calls("FindWindowExW")) {
    EXPECT_EQ(lookup.text, L"Pocorin");
    EXPECT_EQ(lookup.args[2], 0) << "no class name";
  }

  // A second run finds the style set, applies it again and reports the same.
  lines.clear();
  run();
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine}));
  EXPECT_EQ(user32sim::exStyleOf(window), WS_EX_TOOLWINDOW | kOtherBits);
}

TEST_F(TaskbarTest, NoWindowMeansFiftyAttemptsEachFollowedByAWait) {
  user32sim::createWindow(L"Pocorin (2)");
  user32sim::createWindow(L"pocorin");
  run();
  auto expected = repeated({kNotFoundLine, kWait}, 50);
  expected.push_back(kGaveUpLine);
  EXPECT_EQ(lines.get(), expected);
  EXPECT_TRUE(user32sim::calls("SetWindowLongW").empty());
}

TEST_F(TaskbarTest, AStyleThatDoesNotHoldIsRetriedFiftyTimes) {
  HWND window = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  user32sim::setStyleChangesHold(false);
  run();
  auto expected = repeated({kHiddenLine, kWait}, 50);
  expected.push_back(kGaveUpLine);
  EXPECT_EQ(lines.get(), expected);
  EXPECT_EQ(user32sim::calls("SetWindowPos").size(), 50u);
  EXPECT_EQ(user32sim::exStyleOf(window), WS_EX_APPWINDOW);
}

TEST_F(TaskbarTest, AWindowThatAppearsLateIsHiddenAtTheNextAttempt) {
  int waits = 0;
  run([&] {
    if (++waits == 3) user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  });
  auto expected = repeated({kNotFoundLine, kWait}, 3);
  expected.insert(expected.end(), {kHiddenLine, kSuccessLine});
  EXPECT_EQ(lines.get(), expected);
}

TEST_F(TaskbarTest, OnlyTheToolWindowBitCountsAsHidden) {
  struct Case {
    LONG style;
    bool hidden;
  };
  const Case cases[] = {
      {WS_EX_TOOLWINDOW, true},
      {WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, true},
      {WS_EX_APPWINDOW, false},
      {0, false},
      {static_cast<LONG>(0xFFFFFF7F), false},  // every bit but the tool window's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    ASSERT_TRUE(user32sim::reset());
    EXPECT_FALSE(windows::input::isWindowHiddenFromTaskbar("Pocorin")) << "no window";
    user32sim::createWindow(L"Pocorin", nullptr, c.style);
    EXPECT_EQ(windows::input::isWindowHiddenFromTaskbar("Pocorin"), c.hidden);
  }
}

TEST_F(TaskbarTest, StartingTheTaskReturnsAtOnceAndHidesInTheBackground) {
  HWND window = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  windows::input::startTaskbarHiding("Pocorin");
  EXPECT_TRUE(eventually([&] { return lines.get().size() >= 2; }));
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine}));
  EXPECT_EQ(user32sim::exStyleOf(window), WS_EX_TOOLWINDOW);
}

TEST_F(TaskbarTest, TheShownWindowsButtonGoesAndStaysGoneWhenShownAgain) {
  for (const bool shownAtStart : {true, false}) {
    SCOPED_TRACE(shownAtStart ? "shown when the task runs" : "hidden when the task runs");
    ASSERT_TRUE(user32sim::reset());
    lines.clear();
    HWND window = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
    if (!shownAtStart) user32sim::showWindow(window, false);
    ASSERT_EQ(user32sim::hasTaskbarButton(window), shownAtStart);

    run();
    EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine}));
    EXPECT_FALSE(user32sim::hasTaskbarButton(window));
    user32sim::showWindow(window, false);
    user32sim::showWindow(window, true);
    EXPECT_FALSE(user32sim::hasTaskbarButton(window)) << "the tool window style keeps it off at the next show";

    // A shown window's button is deleted through the taskbar list, on one
    // thread that has COM, after HrInit; COM is left as it was found.
    std::vector<std::string> com;
    DWORD comThread = 0;
    for (const auto& call : user32sim::calls()) {
      if (call.function.starts_with("Co") || call.function.starts_with("ITaskbarList::")) {
        com.push_back(call.function);
        if (!comThread) comThread = call.thread;
        EXPECT_EQ(call.thread, comThread) << call.function;
      }
    }
    const std::vector<std::string> expected =
        shownAtStart ? std::vector<std::string>{"CoInitializeEx", "CoCreateInstance", "ITaskbarList::HrInit",
                                                "ITaskbarList::DeleteTab", "ITaskbarList::Release", "CoUninitialize"}
                     : std::vector<std::string>{};
    EXPECT_EQ(com, expected);
    if (auto deleted = user32sim::calls("ITaskbarList::DeleteTab"); shownAtStart && !deleted.empty()) {
      EXPECT_EQ(deleted[0].args[0], asArg(window));
    }
    EXPECT_EQ(user32sim::comInitialisationsOpen(), 0);
  }
}

TEST_F(TaskbarTest, WithoutTheTaskbarListTheButtonStaysAndEveryAttemptFails) {
  HWND window = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  user32sim::failTaskbarList(REGDB_E_CLASSNOTREG);
  run();
  auto expected = repeated({"[Windows] Taskbar button not deleted: no taskbar list: 0x80040154", kHiddenLine, kWait}, 50);
  expected.push_back(kGaveUpLine);
  EXPECT_EQ(lines.get(), expected);
  EXPECT_EQ(user32sim::exStyleOf(window), WS_EX_TOOLWINDOW);
  EXPECT_TRUE(user32sim::hasTaskbarButton(window)) << "a shown window keeps its button through a change of style";
  EXPECT_EQ(user32sim::comInitialisationsOpen(), 0);
}

TEST_F(TaskbarTest, AnotherProgramsWindowOfTheSameTitleKeepsItsStyleAndButton) {
  HWND foreign = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  user32sim::setWindowProcess(foreign, user32sim::kOtherProcess);
  run();
  auto expected = repeated({kNotFoundLine, kWait}, 50);
  expected.push_back(kGaveUpLine);
  EXPECT_EQ(lines.get(), expected) << "another program's window is never the program's";

  HWND own = user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW);
  lines.clear();
  user32sim::clearCalls();
  run();
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine}));
  EXPECT_EQ(user32sim::exStyleOf(own), WS_EX_TOOLWINDOW);
  EXPECT_FALSE(user32sim::hasTaskbarButton(own));
  EXPECT_EQ(user32sim::exStyleOf(foreign), WS_EX_APPWINDOW);
  EXPECT_TRUE(user32sim::hasTaskbarButton(foreign));
  for (const char* touching : {"SetWindowLongW", "SetWindowPos", "ITaskbarList::DeleteTab"}) {
    for (const auto& call : user32sim::calls(touching)) EXPECT_NE(call.args[0], asArg(foreign)) << touching;
  }
}

TEST(SystemErrorText, DropsTheTrailingLineBreak) {
  ASSERT_TRUE(user32sim::reset());
  user32sim::setErrorText(ERROR_INVALID_HOOK_HANDLE, L"Invalid hook handle.\r\n");
  user32sim::setErrorText(42, L"\u5c0f\u732b\u00e9 \U0001F431\r\n");
  EXPECT_EQ(windows::input::systemErrorText(ERROR_INVALID_HOOK_HANDLE), "Invalid hook handle.");
  EXPECT_EQ(windows::input::systemErrorText(42), "\u5c0f\u732b\u00e9 \U0001F431");
  EXPECT_EQ(windows::input::systemErrorText(999999), "error 999999");
  EXPECT_TRUE(user32sim::reset());
}

// ---- App with the Windows listener ----

class RecordingContext : public core::Context {
 public:
  void quit() override { add("quit", {}); }
  core::ScreenList screens() override { return {{{1920, 1080}}, std::nullopt}; }
  void setPosition(std::int64_t, std::int64_t) override {}
  void runScript(std::string) override {}
  void emit(std::string name, nlohmann::json args) override { add(std::move(name), std::move(args)); }

  std::vector<std::pair<std::string, nlohmann::json>> events() {
    std::lock_guard guard(lock_);
    return events_;
  }

 private:
  void add(std::string name, nlohmann::json args) {
    std::lock_guard guard(lock_);
    events_.emplace_back(std::move(name), std::move(args));
  }
  std::mutex lock_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

TEST_F(DesktopTest, AppEmitsTheListenersEventsUntilQuitStopsIt) {
  user32sim::createWindow(L"Pocorin", nullptr, WS_EX_APPWINDOW, {0, 0, 300, 300});
  core::Platform platform{"[Windows] ", [] { return WindowsKeyboardManager::create(); },
                    [](std::string title) { windows::input::runTaskbarHiding(title, [] {}); }, {}, {}};
  core::App app(platform);
  RecordingContext context;
  app.startup(context);
  app.domReady(context);
  EXPECT_EQ(lines.get(), (std::vector<std::string>{kHiddenLine, kSuccessLine, kKeyLine, kMouseLine}));
  ASSERT_TRUE(user32sim::waitUntilWaiting(listenerThread(), true));

  ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 220));
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{150, 150}));  // on the kitten
  ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{900, 150}));
  app.QuitApp();
  EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));

  using nlohmann::json;
  EXPECT_EQ(context.events(), (std::vector<std::pair<std::string, json>>{
                                  {"key:pressed", json::array({"\\"})},
                                  {"mouse:clicked", json::array()},
                                  {"quit", json()},
                              }));
  EXPECT_EQ(lines.get().back(), kStoppedLine);
}

// ---- hooks that Windows removed ----

// Waits until the listener thread has handled everything queued before now.
bool handledSoFar(DWORD thread) {
  const std::size_t before = user32sim::calls("DispatchMessageW").size();
  if (!PostThreadMessageW(thread, WM_USER + 7, 0, 0)) return false;
  return eventually([&] { return user32sim::calls("DispatchMessageW").size() > before; });
}

windows::session::SessionLock& wiredLock() {
  static windows::session::SessionLock lock;
  static std::once_flag wired;
  std::call_once(wired, [] {
    lock.onHooksMayBeLost = [](bool afterResume) {
      windows::input::rearmActiveHooks(afterResume ? windows::input::HookRearm::resume : windows::input::HookRearm::unlock);
    };
  });
  return lock;
}

TEST_F(DesktopTest, HooksWindowsRemovedAreSetAgainAfterResumeUnlockOrInputNoHookSaw) {
  struct Case {
    const char* what;
    std::function<void()> event;
    const char* line;
  };
  const Case cases[] = {
      {"resume", [] { wiredLock().powerChange(PBT_APMRESUMEAUTOMATIC); }, "[Windows] Hooks set again after resume"},
      {"unlock",
       [] {
         wiredLock().change(WTS_SESSION_LOCK);
         wiredLock().change(WTS_SESSION_UNLOCK);
       },
       "[Windows] Hooks set again after unlock"},
      {"input that no hook saw for more than 3 s",
       [] {
         user32sim::advanceClock(3001ms);
         EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'X'));  // typed, heard by nobody
         EXPECT_EQ(user32sim::fireTimers(), 1u);
       },
       "[Windows] Hooks set again after input they missed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(user32sim::reset());
    user32sim::createWindow(L"Pocorin", nullptr, 0, {100, 100, 400, 400});
    auto manager = start(true);
    const DWORD thread = listenerThread();
    const HHOOK oldKeyboard = manager->keyHookID;
    lines.clear();

    user32sim::dropHooks();  // as Windows does: no word to anyone
    EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
    c.event();
    ASSERT_TRUE(eventually([] {
      return user32sim::hooksInstalled(WH_KEYBOARD_LL) == 1 && user32sim::hooksInstalled(WH_MOUSE_LL) == 1;
    }));
    ASSERT_TRUE(handledSoFar(thread));
    EXPECT_EQ(lines.get(), std::vector<std::string>{c.line});

    ASSERT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
    ASSERT_TRUE(user32sim::deliverMouse(HC_ACTION, WM_LBUTTONDOWN, POINT{900, 900}));
    EXPECT_EQ(reports.takeKeys(), std::vector<std::string>{"a"});
    EXPECT_EQ(reports.takeClicks(), 1);

    auto installs = user32sim::calls("SetWindowsHookExW");
    ASSERT_EQ(installs.size(), 4u);
    for (const auto& install : installs) EXPECT_EQ(install.thread, thread) << "hooks belong to the thread that serves them";
    EXPECT_NE(manager->keyHookID.load(), oldKeyboard);

    ASSERT_FALSE(manager->Stop());
    EXPECT_EQ(user32sim::hooksInstalled(WH_KEYBOARD_LL) + user32sim::hooksInstalled(WH_MOUSE_LL), 0u)
        << "Stop removes the new hooks";
  }
}

TEST_F(DesktopTest, HooksAreLeftAsTheyAreWithoutCause) {
  std::atomic<bool> open{true};
  struct Case {
    const char* what;
    std::function<void(windows::input::WindowsKeyboardManager&)> event;
  };
  const Case cases[] = {
      {"suspend", [](windows::input::WindowsKeyboardManager&) { wiredLock().powerChange(PBT_APMSUSPEND); }},
      {"lock", [](windows::input::WindowsKeyboardManager&) { wiredLock().change(WTS_SESSION_LOCK); }},
      {"input the hooks heard",
       [](windows::input::WindowsKeyboardManager&) {
         user32sim::advanceClock(10s);
         EXPECT_TRUE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
         user32sim::fireTimers();
       }},
      {"missed input only 3 s newer",
       [](windows::input::WindowsKeyboardManager&) {
         user32sim::dropHooks();
         user32sim::advanceClock(3000ms);
         EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
         user32sim::fireTimers();
       }},
      {"missed input while the session is locked",
       [&open](windows::input::WindowsKeyboardManager&) {
         open = false;
         user32sim::dropHooks();
         user32sim::advanceClock(10s);
         EXPECT_FALSE(user32sim::deliverKeyboard(HC_ACTION, WM_KEYDOWN, 'A'));
         user32sim::fireTimers();
       }},
      {"resume after Stop",
       [](windows::input::WindowsKeyboardManager& manager) {
         ASSERT_FALSE(manager.Stop());
         wiredLock().powerChange(PBT_APMRESUMEAUTOMATIC);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(user32sim::reset());
    open = true;
    auto manager = WindowsKeyboardManager::create();
    manager->inputAllowed = [&open] { return open.load(); };
    ASSERT_EQ(manager->Start(nullptr, keyRecorder(), clickRecorder()), std::nullopt);
    const DWORD thread = listenerThread();
    ASSERT_TRUE(user32sim::waitUntilWaiting(thread, true));
    c.event(*manager);
    if (manager->running) {
      ASSERT_TRUE(handledSoFar(thread));
    } else {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(user32sim::calls("SetWindowsHookExW").size(), 2u);
    (void)manager->Stop();
  }
  wiredLock().change(WTS_SESSION_UNLOCK);  // leave the process's test lock open
}

TEST_F(DesktopTest, AReloadLeavesOneListenerThread) {
  user32sim::createWindow(L"Pocorin", nullptr, WS_EX_TOOLWINDOW, {0, 0, 300, 300});
  core::Platform platform{"[Windows] ", [] { return WindowsKeyboardManager::create(); }, [](std::string) {}, {}, {}};
  core::App app(platform);
  RecordingContext context;
  app.startup(context);
  for (int run = 0; run < 3; ++run) app.domReady(context);  // the page loaded three times
  EXPECT_TRUE(eventually([] { return user32sim::waitingThreads().size() == 1; }))
      << user32sim::waitingThreads().size() << " threads still wait in GetMessageW";
  EXPECT_EQ(user32sim::hooksInstalled(WH_KEYBOARD_LL), 1u);
  EXPECT_EQ(user32sim::hooksInstalled(WH_MOUSE_LL), 1u);
  app.QuitApp();
  EXPECT_TRUE(eventually([] { return user32sim::waitingThreads().empty(); }));
}

}  // namespace
