#include "probe.hpp"

#include <cmath>
#include <cstdlib>

namespace probe {
namespace {

std::int64_t micros(Probe::Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::int64_t microsBetween(Probe::Clock::time_point from, Probe::Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

}  // namespace

Probe::Probe(const std::string& path) {
  if (path.empty()) return;
  file_.reset(std::fopen(path.c_str(), "a"));
  if (!file_) return;
  start_ = Clock::now();
  line("start t=" + std::to_string(micros(start_)));
}

void Probe::line(const std::string& text) {
  // One write per whole line, flushed, so a reader (or a crash) never sees half.
  std::string whole = text + '\n';
  std::fwrite(whole.data(), 1, whole.size(), file_.get());
  std::fflush(file_.get());
}

void Probe::event(std::string_view name, Clock::time_point now) {
  if (!on()) return;
  std::lock_guard guard(lock_);
  line("event name=" + std::string(name) + " t=" + std::to_string(micros(now)));
}

std::uint64_t Probe::emitted(Clock::time_point now) {
  if (!on()) return 0;
  std::lock_guard guard(lock_);
  const std::uint64_t seq = nextSeq_++;
  sent_.emplace_back(seq, now);
  if (sent_.size() > kMaxPending) sent_.pop_front();
  line("emit seq=" + std::to_string(seq) + " t=" + std::to_string(micros(now)));
  return seq;
}

bool Probe::report(std::string_view text, Clock::time_point now) {
  if (!on()) return false;
  auto message = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return false;
  std::lock_guard guard(lock_);
  auto events = message.find("events");
  if (events != message.end() && events->is_array()) {
    bool any = false;
    for (const auto& entry : *events) {
      // [heard: 0 or 1, milliseconds since the epoch when the page received it]
      if (sent_.empty()) break;
      const auto [seq, sentAt] = sent_.front();
      sent_.pop_front();
      if (!entry.is_array() || entry.size() != 2 || entry[0] != 1 || !entry[1].is_number()) continue;
      const double ms = entry[1].get<double>();
      if (!std::isfinite(ms) || ms < 0 || ms > 1e15) continue;
      const auto ran = Clock::time_point{} + std::chrono::microseconds(std::llround(ms * 1000.0));
      line("handled seq=" + std::to_string(seq) + " t=" + std::to_string(micros(ran)) +
           " latency_us=" + std::to_string(microsBetween(sentAt, ran)));
      any = true;
    }
    return any;
  }
  // {"frames": [total frames run, milliseconds since the epoch of the last]}
  auto frames = message.find("frames");
  if (frames != message.end()) {
    if (!frames->is_array() || frames->size() != 2 || !(*frames)[0].is_number_unsigned() ||
        !(*frames)[1].is_number())
      return false;
    const double ms = (*frames)[1].get<double>();
    if (!std::isfinite(ms) || ms < 0 || ms > 1e15) return false;
    const auto ran = Clock::time_point{} + std::chrono::microseconds(std::llround(ms * 1000.0));
    line("frames n=" + std::to_string((*frames)[0].get<std::uint64_t>()) + " t=" + std::to_string(micros(ran)));
    return true;
  }
  auto frame = message.find("frame");
  if (frame != message.end() && *frame == "first" && !firstFrameSeen_) {
    firstFrameSeen_ = true;
    line("first-frame t=" + std::to_string(micros(now)) +
         " since_start_us=" + std::to_string(microsBetween(start_, now)));
    return true;
  }
  return false;
}

bool Probe::takeMessage(std::string_view message) {
  if (!isReport(message)) return false;
  report(message);
  return true;
}

bool Probe::isReport(std::string_view message) {
  // The runtime writes the type first: {"type":"probe",...}.
  constexpr std::string_view prefix = R"({"type":"probe")";
  return message.substr(0, prefix.size()) == prefix;
}

const char* Probe::firstFrameScript() {
  // The first image drawn into a canvas of the document is the page's first
  // frame (drawing into a detached canvas does not count); it is on
  // screen once the display frame after the one that painted it begins.
  // Every display-frame callback the page runs is counted, and the count
  // reported at most once a second while frames run (none while the page
  // rests, so an idle page stays idle).
  return R"JS((() => {
  const proto = window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype;
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!proto || !handlers || !handlers.pocorin) return;
  const post = (message) => handlers.pocorin.postMessage(JSON.stringify(message));
  const drawImage = proto.drawImage;
  proto.drawImage = function (...args) {
    if (!(this.canvas && this.canvas.isConnected)) return drawImage.apply(this, args);
    proto.drawImage = drawImage;
    requestAnimationFrame(() => requestAnimationFrame(() => post({ type: 'probe', frame: 'first' })));
    return drawImage.apply(this, args);
  };
  const request = window.requestAnimationFrame.bind(window);
  let frames = 0;
  let lastFrame = 0;
  let reportDue = false;
  const report = () => {
    reportDue = false;
    post({ type: 'probe', frames: [frames, lastFrame] });
  };
  window.requestAnimationFrame = (callback) => request((time) => {
    frames += 1;
    lastFrame = performance.timeOrigin + performance.now();
    if (!reportDue) {
      reportDue = true;
      setTimeout(report, 1000);
    }
    callback(time);
  });
})();)JS";
}

Probe& instance() {
  static Probe probe([] {
    const char* path = std::getenv("POCORIN_TEST_PROBE");
    return std::string(path ? path : "");
  }());
  return probe;
}

}  // namespace probe
