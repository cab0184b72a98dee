// How a WebView2 program finds and starts the runtime: the platform's
// settings that the vendor's loader applies to every WebView2 program (not a
// configuration of ours), decided here in platform-neutral code so that host
// tests run it. The Windows side (webview2_loader.cpp) supplies the system's
// readings: environment variables, registry strings, files.
//   - Each setting comes from its environment variable, else from the policy
//     value under HKLM, then HKCU (value named after the executable's file,
//     else "*"); an empty value counts as unset.
//   - A BrowserExecutableFolder names a fixed-version runtime, the only one
//     that counts then. Otherwise the installed channels, in the vendor's
//     order (the WebView2 Runtime, Edge Beta, Dev, Canary; reversed when
//     ReleaseChannelPreference is "1"): the first one with a usable runtime
//     is used, its newest usable install.
//   - An install whose runtime DLL is missing counts as not installed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pocorin::windows::webview2 {

enum class Architecture { X64, Arm64, X86 };

// The build's own target: the runtime's DLL must be of the same architecture.
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr Architecture kTargetArchitecture = Architecture::X64;
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr Architecture kTargetArchitecture = Architecture::Arm64;
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr Architecture kTargetArchitecture = Architecture::X86;
#elif defined(_WIN32)
#error "no WebView2 runtime is made for this target"
#else
inline constexpr Architecture kTargetArchitecture = Architecture::X64;  // host tests on other machines only
#endif

// The runtime's folder for an architecture, below EBWebView: "x64", "arm64", "x86".
std::string_view architectureFolder(Architecture architecture);

enum class Setting { BrowserExecutableFolder, UserDataFolder, AdditionalBrowserArguments, ReleaseChannelPreference };

enum class Hive { LocalMachine, CurrentUser };
enum class RegistryView { Default, Bits32, Bits64 };  // KEY_WOW64_32KEY, KEY_WOW64_64KEY

// What discovery reads of the system. Texts are UTF-8; paths use backslashes.
struct System {
  std::string exeName;  // the executable's file name, "pocorin.exe"
  Architecture architecture = kTargetArchitecture;
  // An environment variable's value; nullopt when it is not set.
  std::function<std::optional<std::string>(const std::string& name)> environment;
  // A string value (`name` under `key`); nullopt when the key or value is absent.
  std::function<std::optional<std::string>(Hive, RegistryView, const std::string& key, const std::string& name)>
      registry;
  std::function<bool(const std::string& path)> fileExists;
  // The file version of a file ("a.b.c.d"); empty when it has none.
  std::function<std::string(const std::string& path)> fileVersion;
};

// The setting's value: the environment variable (WEBVIEW2_USER_DATA_FOLDER,
// ...), else the policy value under Software\Policies\Microsoft\Edge\WebView2\<Setting>
// named after the executable, else "*", in HKLM, then in HKCU. Empty counts
// as unset: nullopt.
std::optional<std::string> readSetting(const System& system, Setting setting);

// The entry point's runtimeType.
enum class RuntimeType { Installed = 0, FixedFolder = 1 };

struct RuntimeLocation {
  std::string dll;  // the full path of EmbeddedBrowserWebView.dll
  RuntimeType type = RuntimeType::Installed;
  std::string version;  // "120.0.2210.91"
};

struct Discovery {
  // The version of every runtime whose DLL is there, for the runtime check
  // (an empty text for a fixed-version DLL without a version).
  std::vector<std::string> versions;
  // The runtime to start: none when no runtime found is at least kMinimumVersion.
  std::optional<RuntimeLocation> runtime;
};

// With a BrowserExecutableFolder, only that folder counts (its DLL's file
// version is the version; a folder without the DLL is no runtime).
// Otherwise each channel's installs, in HKLM (32-bit view), HKLM (64-bit
// view) and HKCU: "pv" under EdgeUpdate\Clients\{channel} is the version,
// "EBWebView" under EdgeUpdate\ClientState\{channel} the folder.
Discovery discoverRuntime(const System& system);

// The web view's profile folder: the UserDataFolder setting, else
// <appData>\<executable's file name> (empty when appData is).
std::string userDataFolder(const System& system, std::string_view appData);

// The argument the program always passes: Chromium's native window occlusion
// tracking leaves a web view created while its window was hidden blank.
inline constexpr std::string_view kDisabledFeature = "CalculateNativeWinOcclusion";

// The user's arguments (the AdditionalBrowserArguments setting) with
// kDisabledFeature disabled: added to the value of their last
// --disable-features= switch (Chromium keeps only the last one), or, without
// one, a switch of its own after theirs.
std::string mergeBrowserArguments(std::string_view user);

}  // namespace pocorin::windows::webview2
