// What the X11 listener thread spends on one key, measured against a real X
// server (run under tests/lib/with-xvfb). The callback does what the program's
// does: it builds the event message for the page and queues it for the UI thread.
// Two figures per key, printed and recorded as test properties (no timing is
// asserted: the machine is shared):
//  - the callback's own time (wall clock);
//  - the listener thread's CPU time from one press to the next, which covers
//    everything it does for a key: reading and decoding the recorded press and
//    release, the name lookup and the callback.
// The test itself checks that every key arrives, in order.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "linux/x11/keyboard_x11.hpp"
#include "host/bridge.hpp"

// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace pocorin;

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t threadCpuNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

}  // namespace

TEST(ListenerCost, PerKeyWorkOnTheListenerThread) {
  linux::x11::DisplayPtr display = linux::x11::openDisplay();
  if (!display) GTEST_SKIP() << "run under tests/lib/with-xvfb";
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) GTEST_SKIP() << "needs XTEST";
  const KeyCode keyA = XKeysymToKeycode(display.get(), XStringToKeysym("a"));
  const KeyCode keyS = XKeysymToKeycode(display.get(), XStringToKeysym("s"));
  ASSERT_NE(keyA, 0);

  constexpr int kKeys = 2000;
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::function<void()>> uiQueue;  // stands in for the shell's queue
  std::vector<std::string> names;
  std::vector<double> callbackMicros;
  std::vector<double> threadCpuMicros;
  std::int64_t lastCpu = -1;
  uiQueue.reserve(kKeys);

  core::KeyCallback onKey = [&](const std::string& name) {
    const auto start = Clock::now();
    std::string message = host::eventMessage("key:pressed", nlohmann::json::array({name}));
    {
      std::lock_guard guard(lock);
      uiQueue.push_back([message = std::move(message), sent = std::chrono::system_clock::now()] {
        (void)message;
        (void)sent;
      });
      names.push_back(name);
    }
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    const std::int64_t cpu = threadCpuNanos();
    std::lock_guard guard(lock);
    callbackMicros.push_back(took);
    if (lastCpu >= 0) threadCpuMicros.push_back(static_cast<double>(cpu - lastCpu) / 1000.0);
    lastCpu = cpu;
    arrived.notify_all();
  };
  linux::x11::X11KeyboardManager manager;
  ASSERT_EQ(manager.Start(nullptr, std::move(onKey), [] {}), std::nullopt);

  // One key at a time, as typing comes: each one wakes the listener up.
  for (int sent = 0; sent < kKeys; ++sent) {
    const KeyCode code = sent % 2 ? keyS : keyA;
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XSync(display.get(), False);
    std::unique_lock guard(lock);
    const auto expected = static_cast<std::size_t>(sent + 1);
    ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(10), [&] { return names.size() >= expected; }))
        << names.size() << " of " << expected << " keys arrived";
  }
  (void)manager.Stop();

  ASSERT_EQ(names.size(), static_cast<std::size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(names[i], i % 2 ? "s" : "a") << "key " << i;

  const double p50 = percentile(callbackMicros, 0.50), p99 = percentile(callbackMicros, 0.99);
  const double cpu50 = percentile(threadCpuMicros, 0.50), cpu99 = percentile(threadCpuMicros, 0.99);
  double cpuTotal = 0;
  for (double value : threadCpuMicros) cpuTotal += value;
  const double cpuMean = threadCpuMicros.empty() ? 0 : cpuTotal / static_cast<double>(threadCpuMicros.size());
  std::printf("listener cost over %d keys: callback p50 %.1f us, p99 %.1f us, max %.1f us; "
              "listener thread CPU per key (press and release) mean %.1f us, p50 %.1f us, p99 %.1f us\n",
              kKeys, p50, p99, percentile(callbackMicros, 1.0), cpuMean, cpu50, cpu99);
  RecordProperty("callback_p99_us", std::to_string(p99));
  RecordProperty("thread_cpu_per_key_p99_us", std::to_string(cpu99));
}
