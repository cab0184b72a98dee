// App against a fake shell context and a fake platform: the ready sequence,
// the listener's events and the four methods the page may call.
#include "core/app.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/diag.hpp"
#include "unit/journal.hpp"

namespace {

using nlohmann::json;

using testaid::Journal;

class FakeContext : public shell::Context {
 public:
  FakeContext(Journal& journal, std::string name = "ctx") : journal_(journal), name_(std::move(name)) {}

  void quit() override { journal_.add(name_ + ".quit"); }
  shell::ScreenList screens() override {
    journal_.add(name_ + ".screens");
    return screenList;
  }
  void setPosition(std::int64_t x, std::int64_t y) override {
    journal_.add(name_ + ".setPosition " + std::to_string(x) + " " + std::to_string(y));
  }
  void runScript(std::string script) override {
    journal_.add(name_ + ".runScript");
    scripts.push_back(std::move(script));
  }
  void emit(std::string event, json args) override {
    journal_.add(name_ + ".emit " + event);
    emitted.emplace_back(std::move(event), std::move(args));
  }

  shell::ScreenList screenList{{{1920, 1080, true, true}}, std::nullopt};
  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, json>> emitted;

 private:
  Journal& journal_;
  std::string name_;
};

class FakeListener : public KeyboardManager {
 public:
  FakeListener(Journal& journal, int number, Error startError, Error stopError)
      : journal_(journal), number_(number), startError_(std::move(startError)), stopError_(std::move(stopError)) {}

  Error Start(shell::Context* context, KeyCallback onKey, MouseCallback onClick) override {
    journal_.add("start#" + std::to_string(number_));
    ctx = context;
    keyCallback = std::move(onKey);
    mouseCallback = std::move(onClick);
    return startError_;
  }
  Error Stop() override {
    journal_.add("stop#" + std::to_string(number_));
    return stopError_;
  }

  shell::Context* ctx = nullptr;
  KeyCallback keyCallback;
  MouseCallback mouseCallback;

 private:
  Journal& journal_;
  int number_;
  Error startError_;
  Error stopError_;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    diag::setLineSink([this](std::string_view text) { lines.emplace_back(text); });
  }
  void TearDown() override { diag::setLineSink({}); }

  Platform platform() {
    return {"[Test] ",
            [this] {
              auto listener = std::make_shared<FakeListener>(journal, static_cast<int>(listeners.size()) + 1,
                                                             startError, Error{});
              listeners.push_back(listener);
              return listener;
            },
            [this](std::string title) { journal.add("hideFromTaskbar " + title); }, {}, {}};
  }

  Journal journal;
  FakeContext context{journal};
  std::vector<std::shared_ptr<FakeListener>> listeners;
  Error startError;
  std::vector<std::string> lines;
};

// ---- the ready sequence ----

TEST_F(AppTest, ReadyPlacesTheWindowThenHidesItFromTheTaskbarThenListens) {
  App app(platform());
  app.startup(context);
  app.domReady(context);
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"ctx.screens", "ctx.setPosition 910 390",
                                                     "hideFromTaskbar Pocorin", "start#1"}));
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(app.keyboardManager(), listeners[0]);
  EXPECT_EQ(listeners[0]->ctx, &context);
  EXPECT_TRUE(listeners[0]->keyCallback);
  EXPECT_TRUE(listeners[0]->mouseCallback) << "the program always listens to the mouse too";
  EXPECT_TRUE(lines.empty());
}

TEST_F(AppTest, PlacementComesFromTheFirstScreenWithTruncatingDivision) {
  struct Case {
    std::vector<shell::Screen> screens;
    std::string position;
  };
  const Case cases[] = {
      {{{1920, 1080}}, "910 390"},
      {{{2880, 1620}}, "1390 660"},  // 144 DPI: still 300 subtracted, not 450
      {{{299, 299}}, "100 0"},       // (-1) / 2 == 0
      {{{298, 298}}, "99 -1"},
      {{{200, 200}}, "50 -50"},
      {{{0, 0}}, "-50 -150"},
      {{{1280, 1024}, {1920, 1080, true, true}}, "590 362"},  // the first, not the one with the window
      {{{4000000000000, 3000000000000}}, "1999999999950 1499999999850"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Journal local;
    FakeContext screenContext(local);
    screenContext.screenList = {c.screens, std::nullopt};
    Platform quiet{"", [&] { return std::make_shared<FakeListener>(local, 1, Error{}, Error{}); }, [](std::string) {}, {}, {}};
    App placed(quiet);
    placed.startup(screenContext);
    placed.domReady(screenContext);
    ASSERT_GE(local.get().size(), 2u);
    EXPECT_EQ(local.get()[1], "ctx.setPosition " + c.position);
  }
}

TEST_F(AppTest, WithoutScreensReadyPrintsOneLineAndDoesNothingElse) {
  struct Case {
    shell::ScreenList list;
    const char* line;
  };
  const Case cases[] = {
      {{{}, std::nullopt}, "Failed to get screen info: <nil>"},
      {{{}, "display connection lost"}, "Failed to get screen info: display connection lost"},
      {{{{1920, 1080}}, "monitor query failed"}, "Failed to get screen info: monitor query failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Journal local;
    FakeContext failing(local);
    failing.screenList = c.list;
    lines.clear();
    listeners.clear();
    App app(platform());
    app.startup(failing);
    app.domReady(failing);
    EXPECT_EQ(local.get(), std::vector<std::string>{"ctx.screens"});
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_TRUE(listeners.empty());
    EXPECT_EQ(app.keyboardManager(), nullptr);
  }
  EXPECT_TRUE(journal.get().empty()) << "no taskbar task";
}

TEST_F(AppTest, ARerunStopsTheEarlierListenerBeforeStartingTheNext) {
  App app(platform());
  app.startup(context);
  app.domReady(context);
  app.domReady(context);
  EXPECT_EQ(journal.get(), (std::vector<std::string>{
                               "ctx.screens", "ctx.setPosition 910 390", "hideFromTaskbar Pocorin", "start#1",
                               "ctx.screens", "ctx.setPosition 910 390", "hideFromTaskbar Pocorin", "stop#1",
                               "start#2"}));
  EXPECT_EQ(app.keyboardManager(), listeners.at(1));
}

TEST_F(AppTest, AListenerThatFailsToStartIsReportedAndKept) {
  startError = "failed to set keyboard hook";
  App app(platform());
  app.startup(context);
  app.domReady(context);
  EXPECT_EQ(lines, std::vector<std::string>{"[Test] Failed to start key/mouse listener: failed to set keyboard hook"});
  EXPECT_EQ(app.keyboardManager(), listeners.at(0));
}

TEST_F(AppTest, ListenerCallbacksEmitThroughTheStartupContext) {
  Journal later;
  FakeContext readyContext(later, "ready");
  App app(platform());
  app.startup(context);
  app.domReady(readyContext);
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0]->ctx, &context);

  for (const char* name : {"a", "\\", "'", "SPACE", "`"}) listeners[0]->keyCallback(name);
  listeners[0]->mouseCallback();
  EXPECT_EQ(context.emitted, (std::vector<std::pair<std::string, json>>{
                                 {"key:pressed", json::array({"a"})},
                                 {"key:pressed", json::array({"\\"})},
                                 {"key:pressed", json::array({"'"})},
                                 {"key:pressed", json::array({"SPACE"})},
                                 {"key:pressed", json::array({"`"})},
                                 {"mouse:clicked", json::array()},
                             }));
  EXPECT_TRUE(readyContext.emitted.empty());
  EXPECT_TRUE(lines.empty()) << "key names never reach the diagnostics";
}

// ---- keys typed into a password field ----

class FakePasswordFocus : public PasswordFocus {
 public:
  bool passwordFocused() const override { return focused; }
  bool focused = false;
};

TEST_F(AppTest, KeysHeardWhileAPasswordFieldHasTheFocusReachThePageWithoutTheirNames) {
  auto focus = std::make_shared<FakePasswordFocus>();
  int followed = 0;
  Platform withFocus = platform();
  withFocus.followPasswordFocus = [&] {
    ++followed;
    return focus;
  };
  App app(withFocus);
  app.startup(context);
  app.domReady(context);
  app.domReady(context);  // a reload starts a new listener, and follows the focus no further
  ASSERT_EQ(listeners.size(), 2u);
  EXPECT_EQ(followed, 1);

  struct Case {
    bool password;
    const char* key;
    std::pair<std::string, json> emitted;
  };
  const Case cases[] = {
      {false, "a", {"key:pressed", json::array({"a"})}},
      {true, "a", {"key:hidden", json::array()}},
      {true, "SPACE", {"key:hidden", json::array()}},
      {true, "\\", {"key:hidden", json::array()}},
      {false, "b", {"key:pressed", json::array({"b"})}},
  };
  for (const Case& c : cases) {
    focus->focused = c.password;
    context.emitted.clear();
    listeners[1]->keyCallback(c.key);
    EXPECT_EQ(context.emitted, (std::vector<std::pair<std::string, json>>{c.emitted}))
        << c.key << (c.password ? " in a password field" : "");
  }
  focus->focused = true;
  context.emitted.clear();
  listeners[1]->mouseCallback();
  EXPECT_EQ(context.emitted, (std::vector<std::pair<std::string, json>>{{"mouse:clicked", json::array()}}))
      << "clicks are not keys";
  EXPECT_TRUE(lines.empty());
}

// ---- bound methods ----

TEST_F(AppTest, GreetCopiesTheNameAsItIs) {
  struct Case {
    std::string name;
    std::string greeting;
  };
  const Case cases[] = {
      {"Kitten", "Hello Kitten, It's show time!"},
      {"", "Hello , It's show time!"},
      {"%s", "Hello %s, It's show time!"},
      {"%d %n %%", "Hello %d %n %%, It's show time!"},
      {"  \u5c0f\u732b\n", "Hello   \u5c0f\u732b\n, It's show time!"},
      {std::string("a\0b", 3), std::string("Hello a\0b, It's show time!", 26)},
  };
  App app(platform());
  for (const auto& c : cases) EXPECT_EQ(app.Greet(c.name), c.greeting);
}

TEST_F(AppTest, GetScreenInfoReportsTheFirstScreenOrTheError) {
  struct Case {
    shell::ScreenList list;
    json result;
  };
  const Case cases[] = {
      {{{{1920, 1080, true, true}}, std::nullopt}, {{"success", true}, {"width", 1920}, {"height", 1080}}},
      {{{{3840, 2160}, {1920, 1080, true, true}}, std::nullopt}, {{"success", true}, {"width", 3840}, {"height", 2160}}},
      {{{}, "monitor query failed"}, {{"success", false}, {"error", "monitor query failed"}}},
      {{{{1920, 1080}}, "monitor query failed"}, {{"success", false}, {"error", "monitor query failed"}}},
      {{{}, std::nullopt}, {{"success", false}, {"error", "no screens found"}}},
  };
  App app(platform());
  app.startup(context);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result.dump());
    context.screenList = c.list;
    json result = app.GetScreenInfo();
    EXPECT_EQ(result, c.result);
    if (result["success"] == true) {
      EXPECT_TRUE(result["width"].is_number_integer());
    }
  }
}

TEST_F(AppTest, QuitAppStopsTheListenerFirstAndQuitsWhatever) {
  struct Case {
    const char* what;
    bool ready;
    Error stopError;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"listener running", true, std::nullopt, {"start#1", "stop#1", "ctx.quit"}},
      {"stop fails", true, "failed to unhook keyboard: Access is denied.", {"start#1", "stop#1", "ctx.quit"}},
      {"no listener yet", false, std::nullopt, {"ctx.quit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Journal local;
    FakeContext quitting(local);
    lines.clear();
    App app({"[Test] ", [&] { return std::make_shared<FakeListener>(local, 1, Error{}, c.stopError); },
             [](std::string) {}, {}, {}});
    app.startup(quitting);
    if (c.ready) app.domReady(quitting);
    app.QuitApp();
    auto entries = local.get();
    ASSERT_GE(entries.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(entries.end() - static_cast<std::ptrdiff_t>(c.tail.size()), entries.end()),
              c.tail);
    EXPECT_TRUE(lines.empty()) << "a failed stop is dropped silently";
  }
}

TEST_F(AppTest, OpenDevToolsRunsItsScriptByteForByte) {
  App app(platform());
  app.startup(context);
  app.OpenDevTools();
  EXPECT_EQ(context.scripts, std::vector<std::string>{
                                 "if (window.chrome && window.chrome.webview) { window.chrome.webview.openDevTools(); }"});
}

TEST_F(AppTest, TheTrayClosesAsThePagesCloseDoesAndOpensThePagesAboutDialog) {
  App app(platform());
  app.startup(context);
  app.domReady(context);
  const shell::Options options = app.shellOptions();
  EXPECT_EQ(options.tray.tooltip, "Pocorin");
  EXPECT_NE(options.tray.aboutScript.find("showAboutDialog()"), std::string::npos);
  ASSERT_TRUE(options.tray.quit);
  options.tray.quit();
  auto entries = journal.get();
  EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()), (std::vector<std::string>{"stop#1", "ctx.quit"}))
      << "the listener stopped before the quit, as QuitApp does";
}

// The host knows no words or places of the program's: the tray menu's words
// (the page's own) and the spot a window brought back onto the screens goes
// to (the ready sequence's, on the screen it is given) come from here.
TEST_F(AppTest, TheHostIsHandedTheTraysWordsAndTheReadySequencesSpot) {
  App app(platform());
  const shell::Options options = app.shellOptions();
  const shell::TrayLabels& labels = options.tray.labels;
  EXPECT_EQ((std::vector<std::string>{labels.show, labels.hide, labels.about, labels.close}),
            (std::vector<std::string>{"显示", "隐藏", "关于作者", "关闭"}));
  ASSERT_TRUE(options.startSpot);
  struct Case {
    shell::Screen screen;
    std::int64_t x, y;
  };
  const Case cases[] = {{{1920, 1080, false, true}, 910, 390}, {{2880, 1620}, 1390, 660}, {{299, 299}, 100, 0}};
  for (const Case& c : cases) {
    const shell::Spot spot = options.startSpot(c.screen);
    EXPECT_EQ(std::vector<std::int64_t>({spot.x, spot.y}), std::vector<std::int64_t>({c.x, c.y}))
        << c.screen.width << " x " << c.screen.height;
  }
}

TEST_F(AppTest, TheSessionsEndStopsTheListenerAndLeavesTheQuitToTheShell) {
  App app(platform());
  app.startup(context);
  const shell::Options before = app.shellOptions();
  ASSERT_TRUE(before.onSessionEnd);
  before.onSessionEnd();  // no listener yet: nothing to stop
  app.domReady(context);
  const shell::Options options = app.shellOptions();
  options.onSessionEnd();
  auto entries = journal.get();
  EXPECT_EQ(entries.back(), "stop#1") << "the shell ends the run itself, at once: no quit queued for later";
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "stop#1"), 1);
}

TEST_F(AppTest, ThePagesFourMethodsAreBoundByName) {
  App app(platform());
  app.startup(context);
  auto methods = app.boundMethods();
  std::vector<std::string> names;
  for (const auto& m : methods) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Greet", "QuitApp", "OpenDevTools", "GetScreenInfo"}));
  EXPECT_EQ(methods[0].params, std::vector<shell::BoundMethod::Param>{shell::BoundMethod::Param::String});
  EXPECT_EQ(methods[0].invoke(json::array({"%s"})), json("Hello %s, It's show time!"));
  EXPECT_EQ(methods[3].invoke(json::array()), (json{{"success", true}, {"width", 1920}, {"height", 1080}}));
  EXPECT_EQ(methods[1].invoke(json::array()), std::nullopt) << "QuitApp resolves with no value";
  EXPECT_EQ(journal.get().back(), "ctx.quit");
  EXPECT_EQ(methods[2].invoke(json::array()), std::nullopt) << "OpenDevTools resolves with no value";
  EXPECT_EQ(journal.get().back(), "ctx.runScript");
}

}  // namespace
