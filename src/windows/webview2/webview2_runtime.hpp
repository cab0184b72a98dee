// Whether the WebView2 runtime the page needs is installed, and what to do
// when it is not: ask the user, then download and run the vendor's installer.
// The decisions are platform-neutral; the Windows shell supplies the registry
// readings, the message boxes and the installer steps.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace pocorin::windows::webview2 {

inline constexpr std::string_view kMinimumVersion = "94.0.992.31";
inline constexpr std::string_view kPromptCaption = "Missing Requirements";
inline constexpr std::string_view kMissingText =
    "The WebView2 runtime is required. Press Ok to download and install. "
    "Note: The installer will download silently so please wait.";
inline constexpr std::string_view kOutdatedText =
    "The WebView2 runtime needs updating. Press Ok to download and install. "
    "Note: The installer will download silently so please wait.";
inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kInstallFailedText = "The runtime failed to install correctly. Please try again.";
inline constexpr std::string_view kNotInstalledError = "WebView2 runtime not installed";
inline constexpr std::string_view kInstallerName = "MicrosoftEdgeWebview2Setup.exe";

// Compares dotted versions by their numeric components ("94.0.992.31" <
// "100.0.0.0"); missing components count as 0. nullopt when either is not a
// version (empty, or a component that is not a decimal number).
std::optional<int> compareVersions(std::string_view a, std::string_view b);

enum class RuntimeState { Missing, Outdated, Ready };

// The state from the versions found in the registry ("pv" values; absent
// keys left out). An empty value or "0.0.0.0" means an uninstalled runtime;
// the highest usable version counts.
RuntimeState assess(const std::vector<std::string>& foundVersions, std::string_view minimum = kMinimumVersion);

// What the check needs of the system.
struct Ui {
  // Shows the OK/Cancel box captioned "Missing Requirements"; true for OK.
  std::function<bool(std::string_view text)> askToInstall;
  // Shows a box captioned "Error" with the error icon.
  std::function<void(std::string_view text)> showError;
};

struct InstallerSteps {
  std::string installerPath;  // in the user's temporary folder
  std::function<core::Error(const std::string& path)> download;
  // Starts the installer and waits for it: its exit code, or the error when it
  // could not be started.
  std::function<std::optional<int>(const std::string& path, core::Error& error)> runAndWait;
  std::function<core::Error(const std::string& path)> remove;
};

// Download, run and delete the installer. A failed step shows its error and
// fails; an installer that exits non-zero shows kInstallFailedText and does
// not fail (the start goes on).
core::Error downloadAndInstall(const InstallerSteps& steps, const Ui& ui);

// The whole check: nothing to do when Ready; otherwise ask, and on OK install
// with `install`. Cancel fails with kNotInstalledError.
core::Error ensureRuntime(RuntimeState state, const Ui& ui, const std::function<core::Error()>& install);

}  // namespace pocorin::windows::webview2
