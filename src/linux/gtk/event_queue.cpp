#include "event_queue.hpp"

#include <utility>

namespace shell {

void EventQueue::close() {
  open_ = false;
  waiting_.clear();
}

bool EventQueue::push(std::string message, Clock::time_point sent, bool event) {
  if (!open_) return false;
  if (waiting_.size() >= kMaxWaiting) waiting_.pop_front();
  waiting_.push_back({std::move(message), sent, event});
  return true;
}

EventQueue::Batch EventQueue::take() {
  Batch batch;
  std::size_t bytes = 2;
  for (const auto& event : waiting_) bytes += event.message.size() + 1;
  batch.json.reserve(bytes);
  batch.json += '[';
  batch.sent.reserve(waiting_.size());
  for (const auto& waiting : waiting_) {
    if (batch.json.size() > 1) batch.json += ',';
    batch.json += waiting.message;
    if (waiting.event) batch.sent.push_back(waiting.sent);
  }
  batch.json += ']';
  waiting_.clear();
  return batch;
}

}  // namespace shell
