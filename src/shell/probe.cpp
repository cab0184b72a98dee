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

std::uint64_t Probe::emitted(Clock::time_point now) {
  if (!on()) return 0;
  std::lock_guard guard(lock_);
  const std::uint64_t seq = nextSeq_++;
  sent_[seq] = now;
  if (sent_.size() > kMaxPending) sent_.erase(sent_.begin());
  line("emit seq=" + std::to_string(seq) + " t=" + std::to_string(micros(now)));
  return seq;
}

bool Probe::report(std::string_view text, Clock::time_point now) {
  if (!on()) return false;
  auto message = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return false;
  std::lock_guard guard(lock_);
  auto handled = message.find("handled");
  if (handled != message.end() && handled->is_array()) {
    bool any = false;
    for (const auto& entry : *handled) {
      // [seq, milliseconds since the epoch when the page ran the event]
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_unsigned() || !entry[1].is_number()) continue;
      const double ms = entry[1].get<double>();
      if (!std::isfinite(ms) || ms < 0 || ms > 1e15) continue;
      auto sent = sent_.find(entry[0].get<std::uint64_t>());
      if (sent == sent_.end()) continue;
      const auto ran = Clock::time_point{} + std::chrono::microseconds(std::llround(ms * 1000.0));
      line("handled seq=" + std::to_string(sent->first) + " t=" + std::to_string(micros(ran)) +
           " latency_us=" + std::to_string(microsBetween(sent->second, ran)));
      sent_.erase(sent);
      any = true;
    }
    return any;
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

std::string Probe::emitScript(std::string_view name, const nlohmann::json& args, std::uint64_t seq) {
  nlohmann::json message = {{"type", "event"},
                            {"name", name},
                            {"args", args.is_array() ? args : nlohmann::json::array()},
                            {"seq", seq}};
  return "window.__pocorinReceive(" +
         message.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace) + ");";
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
  return R"JS((() => {
  const proto = window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype;
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!proto || !handlers || !handlers.pocorin) return;
  const drawImage = proto.drawImage;
  proto.drawImage = function (...args) {
    if (!(this.canvas && this.canvas.isConnected)) return drawImage.apply(this, args);
    proto.drawImage = drawImage;
    requestAnimationFrame(() => requestAnimationFrame(() =>
      handlers.pocorin.postMessage(JSON.stringify({ type: 'probe', frame: 'first' }))));
    return drawImage.apply(this, args);
  };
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
