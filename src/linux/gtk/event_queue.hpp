// Events on their way to a page that asks for them. The page runtime keeps
// one request open; the host answers it with every event that came since the
// last answer, as one JSON array of event messages, and the page asks again.
// Between answers events wait here, in order.
//
// An event sent before the page has asked is lost, as an event sent before
// anyone subscribes is: the queue is closed until the page's first request
// and closed again (emptied) when the page goes away. A page that stops
// asking cannot make the host hold more than kMaxWaiting events: the oldest
// go first.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace shell {

class EventQueue {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr std::size_t kMaxWaiting = 1024;

  struct Batch {
    std::string json;                  // "[message,message,...]"
    std::vector<Clock::time_point> sent;  // when each host event was sent, in order
  };

  // The page asks: events are kept from now on.
  void open() { open_ = true; }
  // The page is gone or a new one loads: what waits is dropped, and nothing
  // is kept until the next page asks.
  void close();
  bool isOpen() const { return open_; }

  // One message (JSON text): a host event, or with `event` false another
  // message for the page (a key typed at the window), delivered in the same
  // order but left out of the batch's sent times. False when it was dropped
  // (closed queue).
  bool push(std::string message, Clock::time_point sent = Clock::now(), bool event = true);
  bool empty() const { return waiting_.empty(); }
  std::size_t size() const { return waiting_.size(); }
  // Everything that waits, oldest first; the queue is left empty.
  Batch take();

 private:
  struct Waiting {
    std::string message;
    Clock::time_point sent;
    bool event;
  };
  std::deque<Waiting> waiting_;
  bool open_ = false;
};

}  // namespace shell
