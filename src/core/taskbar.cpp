#include "taskbar.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "diag.hpp"

namespace pocorin::core {

namespace {

constexpr std::string_view kSucceeded = "Successfully hidden from taskbar";
constexpr std::string_view kFailed = "Failed to hide from taskbar after retries";

void printPrefixed(std::string_view prefix, std::string_view text) {
  std::string whole(prefix);
  whole += text;
  printLine(whole);
}

}  // namespace

void retryTaskbarHiding(std::string_view linePrefix, const std::function<bool()>& attempt,
                        const std::function<void()>& pause, int attempts) {
  for (int tries = attempts; tries > 0; --tries) {
    if (attempt()) {
      printPrefixed(linePrefix, kSucceeded);
      return;
    }
    pause();
  }
  printPrefixed(linePrefix, kFailed);
}

void startTaskbarTask(std::string linePrefix, std::function<bool()> attempt, TaskbarRetry retry) {
  try {
    std::thread([linePrefix, attempt = std::move(attempt), retry] {
      retryTaskbarHiding(linePrefix, attempt, [&retry] { std::this_thread::sleep_for(retry.wait); }, retry.attempts);
    }).detach();
  } catch (const std::system_error&) {
    printPrefixed(linePrefix, kFailed);
  }
}

}  // namespace pocorin::core
