// Events waiting for the page to ask for them.
#include "linux/gtk/event_queue.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge.hpp"

namespace {

using nlohmann::json;
using shell::EventQueue;
using Clock = EventQueue::Clock;

std::string key(const std::string& name) { return bridge::eventMessage("key:pressed", json::array({name})); }

TEST(EventQueue, KeepsEventsOnlyWhileThePageAsksAndHandsThemOverInOrder) {
  EventQueue queue;
  EXPECT_FALSE(queue.push(key("lost")));  // before the page's first request
  EXPECT_TRUE(queue.empty());

  queue.open();
  const Clock::time_point t1{std::chrono::seconds(1)}, t2{std::chrono::seconds(2)};
  const std::string awkward = "\"\\'</script>\n\u529f";
  EXPECT_TRUE(queue.push(key("a"), t1));
  EXPECT_TRUE(queue.push(key(awkward), t2));
  EventQueue::Batch batch = queue.take();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(batch.sent, (std::vector<Clock::time_point>{t1, t2}));
  const json events = json::parse(batch.json);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (json{{"type", "event"}, {"name", "key:pressed"}, {"args", {"a"}}}));
  EXPECT_EQ(events[1]["args"][0], awkward);
  EXPECT_EQ(queue.take().json, "[]");

  // The page goes away: what waits is dropped and nothing is kept until the
  // next page asks.
  queue.push(key("b"));
  queue.close();
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.push(key("c")));
  queue.open();
  EXPECT_TRUE(queue.push(key("d")));
  EXPECT_EQ(json::parse(queue.take().json).size(), 1u);
}

TEST(EventQueue, OtherMessagesGoInOrderWithoutSentTimes) {
  // A key typed at the window is no host event: the page gets it in order,
  // but the sent times (which the probe numbers) are the host events' only.
  EventQueue queue;
  queue.open();
  const Clock::time_point t1{std::chrono::seconds(1)}, t2{std::chrono::seconds(2)};
  queue.push(R"({"type":"key","key":"x"})", t1, false);
  queue.push(key("a"), t2);
  queue.push(R"({"type":"key","key":"y"})", t2, false);
  EventQueue::Batch batch = queue.take();
  EXPECT_EQ(batch.sent, (std::vector<Clock::time_point>{t2}));
  const json messages = json::parse(batch.json);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]["key"], "x");
  EXPECT_EQ(messages[1]["args"][0], "a");
  EXPECT_EQ(messages[2]["key"], "y");
}

TEST(EventQueue, APageThatStopsAskingCostsAtMostTheBoundAndKeepsTheNewest) {
  EventQueue queue;
  queue.open();
  const std::size_t extra = 5;
  for (std::size_t i = 0; i < EventQueue::kMaxWaiting + extra; ++i) queue.push(key(std::to_string(i)));
  EXPECT_EQ(queue.size(), EventQueue::kMaxWaiting);
  const json events = json::parse(queue.take().json);
  ASSERT_EQ(events.size(), EventQueue::kMaxWaiting);
  EXPECT_EQ(events.front()["args"][0], std::to_string(extra));
  EXPECT_EQ(events.back()["args"][0], std::to_string(EventQueue::kMaxWaiting + extra - 1));
}

}  // namespace
