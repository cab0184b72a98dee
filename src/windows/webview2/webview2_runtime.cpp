// The WebView2 runtime check's decisions (Windows backend, platform-neutral
// code so that host tests run it): version comparison, the runtime's state,
// the prompt and the installer's steps; see webview2_runtime.hpp.
#include "webview2_runtime.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pocorin::windows::webview2 {

namespace {

std::optional<std::vector<std::uint64_t>> parseVersion(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::vector<std::uint64_t> parts;
  while (true) {
    auto dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  auto left = parseVersion(a);
  auto right = parseVersion(b);
  if (!left || !right) return std::nullopt;
  std::size_t count = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t l = i < left->size() ? (*left)[i] : 0;
    std::uint64_t r = i < right->size() ? (*right)[i] : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

RuntimeState assess(const std::vector<std::string>& foundVersions, std::string_view minimum) {
  bool anyInstalled = false;
  for (const auto& version : foundVersions) {
    auto installed = compareVersions(version, "0.0.0.0");
    if (!installed || *installed == 0) continue;  // empty, "0.0.0.0" or garbage: not installed
    anyInstalled = true;
    auto enough = compareVersions(version, minimum);
    if (enough && *enough >= 0) return RuntimeState::Ready;
  }
  return anyInstalled ? RuntimeState::Outdated : RuntimeState::Missing;
}

core::Error downloadAndInstall(const InstallerSteps& steps, const Ui& ui) {
  auto fail = [&](core::Error error) {
    ui.showError(*error);
    return error;
  };
  if (core::Error error = steps.download(steps.installerPath)) return fail(error);
  core::Error startError;
  std::optional<int> exitCode = steps.runAndWait(steps.installerPath, startError);
  if (!exitCode) {
    (void)steps.remove(steps.installerPath);
    return fail(startError ? startError : core::Error("failed to start the installer"));
  }
  if (core::Error error = steps.remove(steps.installerPath)) return fail(error);
  if (*exitCode != 0) ui.showError(kInstallFailedText);
  return std::nullopt;
}

core::Error ensureRuntime(RuntimeState state, const Ui& ui, const std::function<core::Error()>& install) {
  if (state == RuntimeState::Ready) return std::nullopt;
  if (!ui.askToInstall(state == RuntimeState::Missing ? kMissingText : kOutdatedText)) {
    return std::string(kNotInstalledError);
  }
  return install();
}

}  // namespace pocorin::windows::webview2
