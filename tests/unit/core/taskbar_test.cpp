// The taskbar task's retry loop both platforms share: how many attempts,
// the waits between them, and its lines.
#include "core/taskbar.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/diag.hpp"

using namespace pocorin;

namespace {

struct LoopRun {
  std::vector<std::string> lines;  // the loop's lines, "wait" for each pause
  int attempts = 0;
};

// Runs the loop with an attempt that first succeeds at try `succeedsAt` (0: never).
LoopRun runLoop(int succeedsAt, int attempts) {
  LoopRun run;
  core::setLineSink([&](std::string_view line) { run.lines.emplace_back(line); });
  core::retryTaskbarHiding(
      "[Test] ", [&] { return ++run.attempts == succeedsAt; }, [&] { run.lines.emplace_back("wait"); }, attempts);
  core::setLineSink({});
  return run;
}

TEST(TaskbarRetry, AttemptsUntilHiddenAndWaitsOnlyAfterAFailedAttempt) {
  struct Case {
    const char* what;
    int succeedsAt;
    int attempts;
    int expectedAttempts;
    std::vector<std::string> expectedLines;
  };
  const Case cases[] = {
      {"hidden at once", 1, 50, 1, {"[Test] Successfully hidden from taskbar"}},
      {"hidden at the third", 3, 50, 3, {"wait", "wait", "[Test] Successfully hidden from taskbar"}},
      {"hidden at the last", 3, 3, 3, {"wait", "wait", "[Test] Successfully hidden from taskbar"}},
      {"never hidden", 0, 3, 3, {"wait", "wait", "wait", "[Test] Failed to hide from taskbar after retries"}},
      {"no attempts at all", 0, 0, 0, {"[Test] Failed to hide from taskbar after retries"}},
  };
  for (const Case& c : cases) {
    LoopRun run = runLoop(c.succeedsAt, c.attempts);
    EXPECT_EQ(run.attempts, c.expectedAttempts) << c.what;
    EXPECT_EQ(run.lines, c.expectedLines) << c.what;
  }
}

}  // namespace
