// The page host against a fake backend whose UI loop is the test's own
// thread: the start-up rule, first show and domReady, the dispatch of page
// messages, the accelerators and the context operations from other threads.
#include "host/page_host.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/diag.hpp"
#include "unit/journal.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using testaid::Journal;

class FakeBackend : public shell::PageBackend {
 public:
  explicit FakeBackend(Journal& journal) : journal_(journal) {}

  bool post(std::function<void()> work) override {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    queue_.push_back(std::move(work));
    posted_.notify_all();
    return true;
  }
  void evaluate(const std::string& script) override { journal_.add("evaluate " + script); }
  void beginMove() override { journal_.add("move"); }
  void beginResize(shell::Edge edge) override { journal_.add("resize " + std::string(shell::edgeName(edge))); }
  void quit() override { journal_.add("quit"); }
  void show() override { journal_.add("show"); }
  shell::ScreenList listScreens() override {
    journal_.add("screens on " + std::string(std::this_thread::get_id() == ui_ ? "ui" : "another thread"));
    return {{{1920, 1080, true, true}}, std::nullopt};
  }
  void setPosition(std::int64_t x, std::int64_t y) override {
    journal_.add("setPosition " + std::to_string(x) + " " + std::to_string(y));
  }
  // The tray's and the screens' (tray_test.cpp).
  bool visible() override { return true; }
  void setVisible(bool) override {}
  void raise() override {}
  shell::Desktop desktop() override { return {}; }
  void placeOnPrimary(std::int64_t, std::int64_t) override {}

  // The UI loop: runs queued work on the calling thread until `done` holds.
  bool serveUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock guard(lock_);
      // Work of other threads shows in `done` without a post: look every few milliseconds.
      if (!posted_.wait_for(guard, 5ms, [this] { return !queue_.empty(); })) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        continue;
      }
      auto work = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      work();
    }
    return true;
  }
  // Serves for a while: whatever would happen, has.
  void serveFor(std::chrono::milliseconds span) { serveUntil([] { return false; }, span); }
  void close() {
    std::lock_guard guard(lock_);
    closed_ = true;
  }

 private:
  Journal& journal_;
  std::thread::id ui_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
};

// A gate a callback waits at until the test opens it.
class Gate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock_);
    opened_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

std::string call(int id, const std::string& method, json args = json::array()) {
  return json{{"type", "call"}, {"id", id}, {"object", "App"}, {"method", method}, {"args", args}}.dump();
}

class PageHostTest : public testing::Test {
 protected:
  PageHostTest() {
    options.boundObject = "App";
    options.methods = {{"Note", {shell::BoundMethod::Param::String}, [this](const json& args) -> json {
                          journal.add("Note " + args.at(0).get<std::string>());
                          return "noted";
                        }}};
    options.onStartup = [this](shell::Context&) { journal.add("startup"); };
    options.onDomReady = [this](shell::Context&) { journal.add("domReady"); };
  }

  Journal journal;
  FakeBackend backend{journal};
  shell::Options options;
};

TEST_F(PageHostTest, NothingOfThePageReachesTheHostBeforeStartupHasReturned) {
  Gate gate;
  std::atomic<bool> answered{false};
  options.onStartup = [&](shell::Context& ctx) {
    // The UI thread serves while start-up runs.
    answered = !ctx.screens().error;
    gate.wait();
    journal.add("startup");
  };
  shell::PageHost host(options, backend);
  host.start();
  ASSERT_TRUE(backend.serveUntil([&] { return answered.load(); }));
  EXPECT_TRUE(journal.has("screens on ui"));

  host.pageMessage(call(1, "Note", {"early"}));
  host.pageMessage(R"({"type":"drag"})");
  host.loadCompleted();
  backend.serveFor(100ms);
  EXPECT_EQ(journal.count("show"), 1) << "the window shows at the first load";
  EXPECT_FALSE(journal.has("Note early"));
  EXPECT_FALSE(journal.has("move"));
  EXPECT_FALSE(journal.has("domReady"));

  gate.open();
  ASSERT_TRUE(backend.serveUntil([&] { return journal.has("domReady") && journal.has("evaluate " +
      bridge::resolveScript(1, "noted")); }));
  auto entries = journal.get();
  auto at = [&](const std::string& entry) { return std::find(entries.begin(), entries.end(), entry) - entries.begin(); };
  EXPECT_LT(at("startup"), at("domReady"));
  EXPECT_LT(at("startup"), at("Note early"));
  EXPECT_LT(at("startup"), at("move"));
}

TEST_F(PageHostTest, MessagesBeyondTheHeldLimitAreHandledAtOnce) {
  Gate gate;
  options.onStartup = [&](shell::Context&) { gate.wait(); };
  shell::PageHost host(options, backend);
  host.start();
  for (std::size_t i = 0; i <= shell::PageHost::kMaxHeldMessages; ++i) host.pageMessage(R"({"type":"quit"})");
  EXPECT_EQ(journal.count("quit"), 1);
  gate.open();
  ASSERT_TRUE(backend.serveUntil([&] { return journal.count("quit") == 257; }));
}

TEST_F(PageHostTest, TheFirstLoadShowsTheWindowAndEveryLoadRunsDomReady) {
  shell::PageHost host(options, backend);
  host.start();
  for (int load = 0; load < 3; ++load) host.loadCompleted();
  host.showOnce();  // a renderer lost later changes nothing
  ASSERT_TRUE(backend.serveUntil([&] { return journal.count("domReady") == 3; }));
  EXPECT_EQ(journal.count("show"), 1);
  EXPECT_TRUE(host.shown());
}

TEST_F(PageHostTest, APageThatNeverLoadsCanStillBeShownOnce) {
  shell::PageHost host(options, backend);
  host.showOnce();
  host.showOnce();
  host.loadCompleted();
  EXPECT_EQ(journal.count("show"), 1);
  ASSERT_TRUE(backend.serveUntil([&] { return journal.has("domReady"); }));
}

TEST_F(PageHostTest, ALostRendererReloadsThePageThreeTimesBetweenCompletedLoads) {
  options.onDomReady = nullptr;  // no task of its own that could outlive the test
  shell::PageHost host(options, backend);
  std::vector<bool> answers;
  for (int lost = 0; lost < 4; ++lost) answers.push_back(host.reloadAfterLostRenderer());
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false}));
  host.loadCompleted();  // a reload that loaded: the count starts again
  EXPECT_TRUE(host.reloadAfterLostRenderer());
}

TEST_F(PageHostTest, PageMessagesGoToTheirPrimitives) {
  struct Case {
    std::string message;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {R"({"type":"drag"})", {"move"}},
      {R"({"type":"resize","edge":"nw"})", {"resize nw"}},
      {R"({"type":"resize","edge":"se"})", {"resize se"}},
      {R"({"type":"resize","edge":"middle"})", {}},
      {R"({"type":"quit"})", {"quit"}},
      {R"({"type":"call","id":7,"object":"App","args":[]})",
       {"evaluate " + bridge::rejectScript(7, "malformed call: missing method name")}},
      {R"({"type":"warp"})", {}},
      {"not json", {}},
  };
  options.onStartup = nullptr;
  // A malformed call that is answered: whatever came before it has been handled.
  const std::string sentinel = R"({"type":"call","id":99})";
  const std::string answered = "evaluate " + bridge::rejectScript(99, "malformed call: missing method name");
  for (const Case& c : cases) {
    Journal local;
    FakeBackend fake(local);
    shell::PageHost host(options, fake);
    host.start();
    host.pageMessage(c.message);
    host.pageMessage(sentinel);
    ASSERT_TRUE(fake.serveUntil([&] { return local.has(answered); })) << c.message;
    auto entries = local.get();
    entries.pop_back();
    EXPECT_EQ(entries, c.expected) << c.message;
  }
}

// A watch (the GTK shell's test probe) hears each event's name as the event
// is asked for, never its arguments; it takes the page's messages that are
// its own, before start-up has returned too, and leaves the rest to the host.
TEST_F(PageHostTest, AWatchHearsEventNamesAndTakesOnlyItsOwnMessages) {
  struct Watch : shell::PageWatch {
    explicit Watch(Journal& journal) : journal(journal) {}
    void eventAsked(std::string_view name) override { journal.add("asked " + std::string(name)); }
    bool takeMessage(std::string_view message) override {
      if (message.substr(0, 6) != "watch ") return false;
      journal.add("took " + std::string(message));
      return true;
    }
    Journal& journal;
  } watch{journal};
  options.onStartup = nullptr;
  shell::PageHost host(options, backend, &watch);
  host.emit("key:pressed", json::array({"secret"}));
  EXPECT_EQ(journal.get(), std::vector<std::string>{"asked key:pressed"});
  host.pageMessage("watch 1");
  host.pageMessage(R"({"type":"drag"})");  // held until start-up has returned
  EXPECT_EQ(journal.get().back(), "took watch 1");
  host.start();
  host.pageMessage("watch 2");
  ASSERT_TRUE(backend.serveUntil([&] { return journal.has("move"); }));
  EXPECT_TRUE(journal.has("took watch 2"));
  EXPECT_TRUE(journal.has("evaluate " + bridge::deliverScript(bridge::eventMessage("key:pressed", json::array({"secret"})))))
      << "the event still reaches the page";
  EXPECT_EQ(journal.count("move"), 1);
}

TEST_F(PageHostTest, ACallIsAnsweredThroughTheUiThread) {
  shell::PageHost host(options, backend);
  host.start();
  host.pageMessage(call(3, "Note", {"it's \"a\" \\"}));
  host.pageMessage(call(4, "Note", {1}));
  host.pageMessage(call(5, "Nope"));
  const std::string resolved = "evaluate " + bridge::resolveScript(3, "noted");
  const std::string wrongType = "evaluate " + bridge::rejectScript(4, "argument 1 of Note must be a string");
  const std::string unknown = "evaluate " + bridge::rejectScript(5, "unknown method: App.Nope");
  ASSERT_TRUE(backend.serveUntil([&] {
    return journal.has(resolved) && journal.has(wrongType) && journal.has(unknown);
  }));
  EXPECT_TRUE(journal.has("Note it's \"a\" \\"));
}

TEST_F(PageHostTest, ContextOperationsFromAnyThreadRunOnTheUiThreadInOrder) {
  shell::PageHost host(options, backend);
  std::thread([&] {
    host.setPosition(-5, 7);
    host.runScript("a();");
    host.emit("key:pressed", json::array({"\\"}));
    host.quit();
  }).join();
  EXPECT_TRUE(journal.get().empty()) << "nothing runs before the UI thread serves";
  ASSERT_TRUE(backend.serveUntil([&] { return journal.has("quit"); }));
  EXPECT_EQ(journal.get(), (std::vector<std::string>{
                               "setPosition -5 7",
                               "evaluate a();",
                               "evaluate " + bridge::emitScript("key:pressed", json::array({"\\"})),
                               "quit",
                           }));
}

TEST_F(PageHostTest, ScreensAreListedOnTheUiThreadAndFailOnceTheLoopIsOver) {
  shell::PageHost host(options, backend);
  EXPECT_FALSE(host.screens().error) << "on the UI thread itself: at once";

  shell::ScreenList fromElsewhere;
  std::thread asker([&] { fromElsewhere = host.screens(); });
  ASSERT_TRUE(backend.serveUntil([&] { return journal.count("screens on ui") == 2; }));
  asker.join();
  ASSERT_FALSE(fromElsewhere.error);
  EXPECT_EQ(fromElsewhere.screens.size(), 1u);

  // A loop that ends while a thread waits for its answer.
  shell::ScreenList unanswered;
  std::thread waiting([&] { unanswered = host.screens(); });
  std::this_thread::sleep_for(100ms);
  backend.close();
  host.finish();
  waiting.join();
  EXPECT_EQ(unanswered.error, "the shell is not running");
  std::thread late([&] { EXPECT_EQ(host.screens().error, "the shell is not running"); });
  late.join();
}

TEST_F(PageHostTest, AcceleratorsFireOncePerPressWithExactlyTheirModifiers) {
  int quits = 0;
  int closes = 0;
  options.menu = {{"Menu", "", nullptr, {{"Quit", "CmdOrCtrl+Q", [&] { ++quits; }, {}},
                                         {"Close", "Alt+F4", [&] { ++closes; }, {}},
                                         {"Broken", "Hyper+Q", [&] { ++quits; }, {}},
                                         {"Silent", "Ctrl+W", nullptr, {}}}}};
  shell::PageHost host(options, backend);
  struct Case {
    const char* what;
    std::uint32_t vk;
    shell::Modifiers held;
    bool repeat;
    bool used;
    int quits, closes;
  };
  const Case cases[] = {
      {"Ctrl+Q", 'Q', {true, false, false}, false, true, 1, 0},
      {"held Ctrl+Q repeats: swallowed, not fired", 'Q', {true, false, false}, true, true, 1, 0},
      {"Ctrl+Shift+Q", 'Q', {true, true, false}, false, false, 1, 0},
      {"Ctrl+Alt+Q", 'Q', {true, false, true}, false, false, 1, 0},
      {"Q alone", 'Q', {}, false, false, 1, 0},
      {"Alt+F4", 0x73, {false, false, true}, false, true, 1, 1},
      {"Ctrl+W has no action", 'W', {true, false, false}, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.keyDown(c.vk, c.held, c.repeat), c.used) << c.what;
    EXPECT_EQ(quits, c.quits) << c.what;
    EXPECT_EQ(closes, c.closes) << c.what;
  }
}

TEST_F(PageHostTest, AFailingCallbackIsReportedAndTheRunGoesOn) {
  std::vector<std::string> lines;
  std::mutex linesLock;
  diag::setLineSink([&](std::string_view line) {
    std::lock_guard guard(linesLock);
    lines.emplace_back(line);
  });
  options.onStartup = [](shell::Context&) { throw std::runtime_error("no context today"); };
  options.onDomReady = [this](shell::Context&) {
    journal.add("domReady");
    throw 42;
  };
  shell::PageHost host(options, backend);
  host.start();
  host.loadCompleted();
  ASSERT_TRUE(backend.serveUntil([&] {
    std::lock_guard guard(linesLock);
    return lines.size() == 2;
  }));
  diag::setLineSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"startup failed: no context today", "domReady failed"}));
  EXPECT_TRUE(journal.has("domReady"));
}

}  // namespace
