// The taskbar-hiding task's retry loop, the same on every platform: attempt,
// and after each failed attempt wait and try again, up to 50 times. Each
// platform brings the attempt itself (keyboard_x11.cpp, keyboard_win32.cpp)
// and its line prefix ("[Linux] ", "[Windows] ").
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct TaskbarRetry {
  int attempts = 50;
  std::chrono::milliseconds wait{100};  // after each failed attempt
};

// On the calling thread: runs `attempt` (true once the window is confirmed
// hidden) until it succeeds, then prints "<prefix>Successfully hidden from
// taskbar"; runs `pause` after each failed attempt; after the last of
// `attempts` failed ones prints "<prefix>Failed to hide from taskbar after
// retries".
void retryTaskbarHiding(std::string_view linePrefix, const std::function<bool()>& attempt,
                        const std::function<void()>& pause, int attempts = TaskbarRetry{}.attempts);

// The same on a detached thread, sleeping `retry.wait` between attempts.
// When no thread can be started it prints the failure line at once.
void startTaskbarTask(std::string linePrefix, std::function<bool()> attempt, TaskbarRetry retry = {});
