// The test probe: a test aid for benchmarks and soak runs, never for users.
//
// Off unless the environment variable POCORIN_TEST_PROBE names a file when
// the shell starts (read once). It opens no port and records no key names:
// only sequence numbers and times. When on, the shell appends whole lines to
// that file:
//
//   start t=<us>                          the probe was opened
//   emit seq=<n> t=<us>                   the host sent event n to the page
//   handled seq=<n> t=<us> latency_us=<d> the page's subscribers of event n
//                                         have run (the time is the page's
//                                         own, at the page clock's precision;
//                                         the page reports in batches, at most
//                                         100 ms after the event)
//   first-frame t=<us> since_start_us=<d> the page's first drawn frame was
//                                         painted
//
// Times are microseconds of the wall clock (since the Unix epoch), so another
// process can set them against its own. While the probe is off every hook
// costs one branch.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <map>

#include <nlohmann/json.hpp>

namespace probe {

class Probe {
 public:
  using Clock = std::chrono::system_clock;

  // Off.
  Probe() = default;
  // On when `path` is non-empty and the file can be opened for appending.
  explicit Probe(const std::string& path);

  bool on() const { return file_ != nullptr; }

  // An event leaves the host: its sequence number (from 1), logged with `now`.
  std::uint64_t emitted(Clock::time_point now = Clock::now());
  // The page's report message (already known to be one): logs a handled line
  // for each event of its batch that was sent and not yet reported, or the
  // first-frame line; false for a report that logs nothing.
  bool report(std::string_view message, Clock::time_point now = Clock::now());

  // The event script for event `seq`: the bridge's event message with the
  // sequence number, which the page runtime reports back after delivery.
  static std::string emitScript(std::string_view name, const nlohmann::json& args, std::uint64_t seq);
  // A page message of the probe, told apart from the bridge's own.
  static bool isReport(std::string_view message);
  // Document-start script that reports the page's first painted frame.
  static const char* firstFrameScript();

  static constexpr std::size_t kMaxPending = 4096;

 private:
  void line(const std::string& text);

  struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, FileClose> file_;
  std::mutex lock_;
  std::uint64_t nextSeq_ = 1;
  std::map<std::uint64_t, Clock::time_point> sent_;  // awaiting their report, the newest kMaxPending
  Clock::time_point start_{};
  bool firstFrameSeen_ = false;
};

// The process's probe, configured from POCORIN_TEST_PROBE on first use.
Probe& instance();

}  // namespace probe
