// The test probe: off without a file, and the line format a benchmark reads.
#include "linux/gtk/probe.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = probe::Probe::Clock;

std::vector<std::string> lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ProbeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("probe_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

TEST_F(ProbeFile, OffWithoutAUsableFileAndThenDoesNothing) {
  for (const std::string& path : {std::string(), (path_ / "no" / "such" / "dir").string()}) {
    probe::Probe off(path);
    EXPECT_FALSE(off.on()) << path;
    EXPECT_EQ(off.emitted(), 0u);
    off.event("key:hidden");
    EXPECT_FALSE(off.report(R"({"type":"probe","frame":"first"})"));
  }
  EXPECT_FALSE(std::filesystem::exists(path_ / "no"));
}

TEST_F(ProbeFile, WritesEmitHandledAndFirstFrameLines) {
  const Clock::time_point t0 = Clock::time_point{} + 1'700'000'000'000'000us;
  {
    probe::Probe on(path_.string());
    ASSERT_TRUE(on.on());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(on.emitted(t0 + i * 10us), static_cast<std::uint64_t>(i + 1));
    // The page reports every event it received, in order and in batches:
    // whether a subscriber heard it, and when the page ran it (milliseconds
    // since the epoch); the report's arrival time plays no part.
    EXPECT_TRUE(on.report(R"({"type":"probe","events":[[1,1700000000001.51],[0,1700000000001.6]]})", t0 + 90ms));
    // A malformed entry still answers its event, so later ones stay in step.
    EXPECT_TRUE(on.report(R"({"type":"probe","events":[[1,"x"],[1,1700000000002.03]]})", t0 + 90ms));
    EXPECT_TRUE(on.report(R"({"type":"probe","events":[[1,1700000000002.5],[1,1700000000003]]})", t0));
    // Nothing is left to answer; a report of nothing logs nothing.
    EXPECT_FALSE(on.report(R"({"type":"probe","events":[[1,1700000000004]]})", t0));
    EXPECT_FALSE(on.report(R"({"type":"probe","events":7})", t0));
    EXPECT_FALSE(on.report(R"({"type":"probe")", t0));
    EXPECT_TRUE(on.report(R"({"type":"probe","frame":"first"})"));
    EXPECT_FALSE(on.report(R"({"type":"probe","frame":"first"})"));
  }
  auto got = lines(path_);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_TRUE(got[0].starts_with("start t=")) << got[0];
  EXPECT_EQ(got[1], "emit seq=1 t=1700000000000000");
  EXPECT_EQ(got[5], "emit seq=5 t=1700000000000040");
  EXPECT_EQ(got[6], "handled seq=1 t=1700000000001510 latency_us=1510");
  EXPECT_EQ(got[7], "handled seq=4 t=1700000000002030 latency_us=2000");
  EXPECT_EQ(got[8], "handled seq=5 t=1700000000002500 latency_us=2460");
  EXPECT_TRUE(got[9].starts_with("first-frame t=")) << got[9];
  EXPECT_NE(got[9].find(" since_start_us="), std::string::npos) << got[9];
}

TEST_F(ProbeFile, LogsThePagesFrameCountAndRefusesAMalformedOne) {
  {
    probe::Probe on(path_.string());
    EXPECT_TRUE(on.report(R"({"type":"probe","frames":[120,1700000000002.5]})"));
    for (const char* bad : {R"({"type":"probe","frames":[-1,1700000000002.5]})",
                            R"({"type":"probe","frames":[1.5,1700000000002.5]})",
                            R"({"type":"probe","frames":[3,"x"]})", R"({"type":"probe","frames":[3,-2]})",
                            R"({"type":"probe","frames":[3]})", R"({"type":"probe","frames":7})"})
      EXPECT_FALSE(on.report(bad)) << bad;
  }
  auto got = lines(path_);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "frames n=120 t=1700000000002500");
}

TEST_F(ProbeFile, NamesTheEventsTheHostIsAskedToSendAndNothingOfTheirArguments) {
  const Clock::time_point t0 = Clock::time_point{} + 1'700'000'000'000'000us;
  {
    probe::Probe on(path_.string());
    for (const char* name : {"key:pressed", "key:hidden", "mouse:clicked"}) on.event(name, t0);
  }
  auto got = lines(path_);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1], "event name=key:pressed t=1700000000000000");
  EXPECT_EQ(got[2], "event name=key:hidden t=1700000000000000");
  EXPECT_EQ(got[3], "event name=mouse:clicked t=1700000000000000");
}

TEST_F(ProbeFile, AppendsAndForgetsEventsNeverReported) {
  { std::ofstream(path_) << "earlier\n"; }
  probe::Probe on(path_.string());
  const Clock::time_point t0 = Clock::time_point{} + 1'700'000'000'000'000us;
  for (std::size_t i = 0; i < probe::Probe::kMaxPending + 1; ++i) on.emitted(t0);
  // The oldest is no longer awaited: the first report answers the second event.
  EXPECT_TRUE(on.report(R"({"type":"probe","events":[[1,1700000000000]]})", t0));
  auto got = lines(path_);
  EXPECT_EQ(got.front(), "earlier");
  EXPECT_TRUE(got.back().starts_with("handled seq=2 ")) << got.back();
}

TEST(ProbeMessages, TellsReportsFromBridgeMessages) {
  EXPECT_TRUE(probe::Probe::isReport(R"({"type":"probe","events":[[1,1]]})"));
  EXPECT_FALSE(probe::Probe::isReport(R"({"type":"call","id":1,"object":"App","method":"probe","args":[]})"));
  EXPECT_FALSE(probe::Probe::isReport(R"({"type":"probe)"));
  EXPECT_FALSE(probe::Probe::isReport(""));
}

}  // namespace
