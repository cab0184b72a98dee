// The test probe: off without a file, and the line format a benchmark reads.
#include "shell/probe.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = probe::Probe::Clock;

// Checks the lines a probe writes to a temporary file and which page reports it accepts. The
// fixture supplies the path; a test opens a probe there, feeds it events through emitted() and
// reports through report(), then reads the file back with lines(). Events are numbered from 1 and
// reports answer them in that order, so the expected numbers depend on the order of the calls.
std::vector<std::string> lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ProbeFile : public ::testing::Test {
 protected:
  // The probe appends to an existing file, so a leftover from an aborted run would shift the line
  // positions the tests index by. The test's name in the path keeps the tests of this fixture
  // apart.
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
    EXPECT_FALSE(off.report(R"({"type":"probe","frame":"first"})"));
  }
  EXPECT_FALSE(std::filesystem::exists(path_ / "no"));
}

TEST_F(ProbeFile, WritesEmitHandledAndFirstFrameLines) {
  const Clock::time_point t0 = Clock::time_point{} + 1'700'000'000'000'000us;
  {
    probe::Probe on(path_.string());
    ASSERT_TRUE(on.on());
    EXPECT_EQ(on.emitted(t0), 1u);
    EXPECT_EQ(on.emitted(t0 + 10us), 2u);
    EXPECT_EQ(on.emitted(t0 + 20us), 3u);
    // The page reports in batches, each event with the time it ran there
    // (milliseconds since the epoch); the arrival time plays no part.
    EXPECT_TRUE(on.report(R"({"type":"probe","handled":[[2,1700000000001.51],[1,1700000000002]]})", t0 + 90ms));
    // Each event is handled once; entries naming nothing sent, or malformed,
    // are skipped without dropping the rest of their batch.
    EXPECT_FALSE(on.report(R"({"type":"probe","handled":[[1,1700000000003],[9,1700000000003]]})", t0));
    EXPECT_TRUE(on.report(R"({"type":"probe","handled":[[-1,1],["3",1],[3],[3,"x"],[3,-5],[3,1e300],{"seq":3},[3,1700000000002.5]]})", t0));
    EXPECT_FALSE(on.report(R"({"type":"probe","handled":[]})", t0));
    EXPECT_FALSE(on.report(R"({"type":"probe","handled":7})", t0));
    EXPECT_FALSE(on.report(R"({"type":"probe")", t0));
    EXPECT_TRUE(on.report(R"({"type":"probe","frame":"first"})"));
    EXPECT_FALSE(on.report(R"({"type":"probe","frame":"first"})"));
  }
  auto got = lines(path_);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_TRUE(got[0].starts_with("start t=")) << got[0];
  EXPECT_EQ(got[1], "emit seq=1 t=1700000000000000");
  EXPECT_EQ(got[2], "emit seq=2 t=1700000000000010");
  EXPECT_EQ(got[3], "emit seq=3 t=1700000000000020");
  EXPECT_EQ(got[4], "handled seq=2 t=1700000000001510 latency_us=1500");
  EXPECT_EQ(got[5], "handled seq=1 t=1700000000002000 latency_us=2000");
  EXPECT_EQ(got[6], "handled seq=3 t=1700000000002500 latency_us=2480");
  EXPECT_TRUE(got[7].starts_with("first-frame t=")) << got[7];
  EXPECT_NE(got[7].find(" since_start_us="), std::string::npos) << got[7];
}

TEST_F(ProbeFile, AppendsAndForgetsEventsNeverReported) {
  { std::ofstream(path_) << "earlier\n"; }
  probe::Probe on(path_.string());
  const Clock::time_point t0 = Clock::now();
  for (std::size_t i = 0; i < probe::Probe::kMaxPending + 1; ++i) on.emitted(t0);
  // The oldest is no longer awaited; the newest still is.
  EXPECT_FALSE(on.report(R"({"type":"probe","handled":[[1,1]]})", t0));
  EXPECT_TRUE(on.report(R"({"type":"probe","handled":[[4097,1]]})", t0));
  EXPECT_EQ(lines(path_).front(), "earlier");
}

TEST(ProbeMessages, EventScriptCarriesTheSequenceNumberAndIsAscii) {
  const std::string script = probe::Probe::emitScript("key:pressed", nlohmann::json::array({"é"}), 42);
  EXPECT_EQ(script, R"(window.__pocorinReceive({"args":["\u00e9"],"name":"key:pressed","seq":42,"type":"event"});)");
  // Arguments that are not a list are sent as none, as the bridge does.
  EXPECT_NE(probe::Probe::emitScript("x", 5, 1).find(R"("args":[])"), std::string::npos);
}

TEST(ProbeMessages, TellsReportsFromBridgeMessages) {
  EXPECT_TRUE(probe::Probe::isReport(R"({"type":"probe","handled":[[1,1]]})"));
  EXPECT_FALSE(probe::Probe::isReport(R"({"type":"call","id":1,"object":"App","method":"probe","args":[]})"));
  EXPECT_FALSE(probe::Probe::isReport(R"({"type":"probe)"));
  EXPECT_FALSE(probe::Probe::isReport(""));
}

}  // namespace
