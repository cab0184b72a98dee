// The test probe: a test aid for benchmarks and soak runs, never for users.
//
// Off unless the environment variable POCORIN_TEST_PROBE names a file when
// the shell starts (read once). It opens no port and records no key names:
// only event names, sequence numbers and times. When on, the shell appends whole lines to
// that file:
//
//   start t=<us>                          the probe was opened
//   event name=<event> t=<us>             the host was asked to send the page
//                                         an event of that name ("key:pressed",
//                                         "key:hidden", "mouse:clicked"; never
//                                         its arguments)
//   emit seq=<n> t=<us>                   the host sent event n to the page
//   handled seq=<n> t=<us> latency_us=<d> the page's subscribers of event n
//                                         have run (the time is the page's
//                                         own, at the page clock's precision
//                                         of a millisecond)
//   first-frame t=<us> since_start_us=<d> the page's first drawn frame was
//                                         painted
//   frames n=<total> t=<us>               the page has run <total> display
//                                         frames, the last at t (reported at
//                                         most once a second while it animates)
//
// The events themselves carry no number, so that they reach the page as in a
// normal run (numbered events sent as scripts were each a new program for the
// page to compile, and under fast typing that garbage added to the web
// process's memory). The host sends events in order and the page
// receives them in order, so the page runtime reports, in batches at most
// 100 ms late, each event it received (whether a subscriber heard it, and
// when); the k-th report answers the oldest event still awaiting one.
//
// Times are microseconds of the wall clock (since the Unix epoch), so another
// process can set them against its own. While the probe is off every hook
// costs one branch.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/page_watch.hpp"

namespace probe {

class Probe final : public shell::PageWatch {
 public:
  using Clock = std::chrono::system_clock;

  // Off.
  Probe() = default;
  // On when `path` is non-empty and the file can be opened for appending.
  explicit Probe(const std::string& path);

  bool on() const { return file_ != nullptr; }

  // The host is asked to send the event `name` (its name alone is logged).
  void event(std::string_view name, Clock::time_point now = Clock::now());
  // An event leaves the host: its sequence number (from 1), logged with `now`.
  // Called in the order the events go to the page.
  std::uint64_t emitted(Clock::time_point now = Clock::now());
  // The page's report message (already known to be one): for each event of
  // its batch, in order, answers the oldest event awaiting a report and logs a
  // handled line when a subscriber heard it; or logs the first-frame line or
  // the page's count of display frames.
  // False for a report that logs nothing.
  bool report(std::string_view message, Clock::time_point now = Clock::now());

  // A page message of the probe, told apart from the bridge's own.
  static bool isReport(std::string_view message);
  // Document-start script that reports the page's first painted frame.
  static const char* firstFrameScript();

  // PageWatch: the page host's hooks, as event() and report() above (a
  // message is taken when it is a report).
  void eventAsked(std::string_view name) override { event(name); }
  bool takeMessage(std::string_view message) override;

  static constexpr std::size_t kMaxPending = 4096;

 private:
  void line(const std::string& text);

  struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileClose> file_;
  std::mutex lock_;
  std::uint64_t nextSeq_ = 1;
  std::deque<std::pair<std::uint64_t, Clock::time_point>> sent_;  // awaiting a report, oldest first, at most kMaxPending
  Clock::time_point start_{};
  bool firstFrameSeen_ = false;
};

// The process's probe, configured from POCORIN_TEST_PROBE on first use.
Probe& instance();

}  // namespace probe
