// The WebView2 runtime check: version comparison, the decision from the
// registry readings, and the install path's error handling with stand-in
// steps (no network, no message boxes).
#include "windows/webview2/webview2_runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pocorin;

namespace {

using windows::webview2::RuntimeState;

TEST(WebView2Version, ComparesNumericComponents) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"94.0.992.31", "94.0.992.31", 0},
      {"100.0.0.0", "94.0.992.31", 1},       // numeric, not text order
      {"94.0.992.9", "94.0.992.31", -1},
      {"94.0.1000.0", "94.0.992.31", 1},
      {"94", "94.0.0.0", 0},                 // missing components are 0
      {"94.0.992", "94.0.992.31", -1},
      {"120.0.2210.91", "94.0.992.31", 1},
      {"", "94.0.992.31", std::nullopt},
      {"94..992.31", "94.0.992.31", std::nullopt},
      {"94.0.992.31 ", "94.0.992.31", std::nullopt},
      {"v94.0", "94.0", std::nullopt},
      {"94.0.-1.0", "94.0.0.0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::webview2::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(WebView2Version, AssessesTheRegistryReadings) {
  struct Case {
    std::vector<std::string> found;
    RuntimeState expected;
  };
  const Case cases[] = {
      {{}, RuntimeState::Missing},
      {{"", "0.0.0.0"}, RuntimeState::Missing},         // uninstalled runtimes leave these behind
      {{"garbage"}, RuntimeState::Missing},
      {{"94.0.992.31"}, RuntimeState::Ready},           // the minimum itself is enough
      {{"94.0.992.30"}, RuntimeState::Outdated},
      {{"90.0.818.66", "0.0.0.0"}, RuntimeState::Outdated},
      {{"90.0.818.66", "120.0.2210.91"}, RuntimeState::Ready},  // any key with a new enough one
      {{"0.0.0.0", "121.0.2277.83"}, RuntimeState::Ready},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::webview2::assess(c.found), c.expected) << ::testing::PrintToString(c.found);
  }
}

// Message boxes that record what they showed and answer as told.
struct FakeUi {
  bool answerOk = false;
  std::vector<std::string> prompts;
  std::vector<std::string> errors;
  windows::webview2::Ui ui() {
    return {[this](std::string_view text) {
              prompts.emplace_back(text);
              return answerOk;
            },
            [this](std::string_view text) { errors.emplace_back(text); }};
  }
};

TEST(WebView2Check, ReadyRuntimeAsksNothing) {
  FakeUi fake;
  bool installed = false;
  EXPECT_EQ(windows::webview2::ensureRuntime(RuntimeState::Ready, fake.ui(), [&] {
              installed = true;
              return core::Error();
            }),
            std::nullopt);
  EXPECT_TRUE(fake.prompts.empty());
  EXPECT_FALSE(installed);
}

TEST(WebView2Check, CancelFailsTheRunWithTheMatchingPrompt) {
  for (auto [state, text] : {std::pair{RuntimeState::Missing, windows::webview2::kMissingText},
                             std::pair{RuntimeState::Outdated, windows::webview2::kOutdatedText}}) {
    FakeUi fake;
    bool installed = false;
    core::Error error = windows::webview2::ensureRuntime(state, fake.ui(), [&] {
      installed = true;
      return core::Error();
    });
    EXPECT_EQ(error, "WebView2 runtime not installed");
    EXPECT_EQ(fake.prompts, std::vector<std::string>{std::string(text)});
    EXPECT_FALSE(installed);
  }
  EXPECT_EQ(windows::webview2::kMissingText,
            "The WebView2 runtime is required. Press Ok to download and install. Note: The installer will "
            "download silently so please wait.");
  EXPECT_EQ(windows::webview2::kOutdatedText,
            "The WebView2 runtime needs updating. Press Ok to download and install. Note: The installer will "
            "download silently so please wait.");
}

TEST(WebView2Check, OkInstallsAndPassesOnTheInstallResult) {
  FakeUi fake;
  fake.answerOk = true;
  EXPECT_EQ(windows::webview2::ensureRuntime(RuntimeState::Missing, fake.ui(), [] { return core::Error(); }), std::nullopt);
  EXPECT_EQ(windows::webview2::ensureRuntime(RuntimeState::Outdated, fake.ui(), [] { return core::Error("no network"); }),
            "no network");
}

// Installer steps that record the order of events and fail where told.
struct FakeSteps {
  core::Error downloadError;
  core::Error startError;
  int exitCode = 0;
  core::Error removeError;
  std::vector<std::string> log;
  windows::webview2::InstallerSteps steps() {
    windows::webview2::InstallerSteps s;
    s.installerPath = "C:\\Temp\\MicrosoftEdgeWebview2Setup.exe";
    s.download = [this](const std::string& path) {
      log.push_back("download " + path);
      return downloadError;
    };
    s.runAndWait = [this](const std::string& path, core::Error& error) -> std::optional<int> {
      log.push_back("run " + path);
      if (startError) {
        error = startError;
        return std::nullopt;
      }
      return exitCode;
    };
    s.remove = [this](const std::string& path) {
      log.push_back("remove " + path);
      return removeError;
    };
    return s;
  }
};

TEST(WebView2Install, DownloadsRunsAndDeletesTheInstaller) {
  FakeSteps fake;
  FakeUi ui;
  EXPECT_EQ(windows::webview2::downloadAndInstall(fake.steps(), ui.ui()), std::nullopt);
  const std::string path = "C:\\Temp\\MicrosoftEdgeWebview2Setup.exe";
  EXPECT_EQ(fake.log, (std::vector<std::string>{"download " + path, "run " + path, "remove " + path}));
  EXPECT_TRUE(ui.errors.empty());
}

TEST(WebView2Install, FailedDownloadShowsTheErrorAndFails) {
  FakeSteps fake;
  fake.downloadError = "failed to download the WebView2 installer (error 2148270085)";
  FakeUi ui;
  EXPECT_EQ(windows::webview2::downloadAndInstall(fake.steps(), ui.ui()), fake.downloadError);
  EXPECT_EQ(ui.errors, std::vector<std::string>{*fake.downloadError});
  EXPECT_EQ(fake.log.size(), 1u);  // nothing started
}

TEST(WebView2Install, InstallerThatCannotStartFailsAndIsDeleted) {
  FakeSteps fake;
  fake.startError = "failed to start the WebView2 installer (error 5)";
  FakeUi ui;
  EXPECT_EQ(windows::webview2::downloadAndInstall(fake.steps(), ui.ui()), fake.startError);
  EXPECT_EQ(ui.errors, std::vector<std::string>{*fake.startError});
  EXPECT_EQ(fake.log.back().rfind("remove ", 0), 0u);
}

TEST(WebView2Install, NonZeroExitCodeWarnsAndTheStartGoesOn) {
  FakeSteps fake;
  fake.exitCode = 0x80040c01;
  FakeUi ui;
  EXPECT_EQ(windows::webview2::downloadAndInstall(fake.steps(), ui.ui()), std::nullopt);
  EXPECT_EQ(ui.errors, std::vector<std::string>{"The runtime failed to install correctly. Please try again."});
  EXPECT_EQ(fake.log.size(), 3u);
}

TEST(WebView2Install, FailedDeletionShowsTheErrorAndFails) {
  FakeSteps fake;
  fake.exitCode = 1;
  fake.removeError = "failed to delete the WebView2 installer (error 32)";
  FakeUi ui;
  EXPECT_EQ(windows::webview2::downloadAndInstall(fake.steps(), ui.ui()), fake.removeError);
  EXPECT_EQ(ui.errors, std::vector<std::string>{*fake.removeError});
}

}  // namespace
