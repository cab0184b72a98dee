// Finding the WebView2 runtime and the environment's settings as the
// vendor's loader does for every WebView2 program; see webview2_settings.hpp.
#include "webview2_settings.hpp"

#include <algorithm>
#include <array>

#include "webview2_runtime.hpp"

namespace pocorin::windows::webview2 {

namespace {

struct SettingNames {
  const char* variable;
  const char* policy;  // the key below kPolicyKey
};

// The environment variables and policy keys the vendor documents for
// CreateCoreWebView2EnvironmentWithOptions.
SettingNames names(Setting setting) {
  switch (setting) {
    case Setting::BrowserExecutableFolder:
      return {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder"};
    case Setting::UserDataFolder:
      return {"WEBVIEW2_USER_DATA_FOLDER", "UserDataFolder"};
    case Setting::AdditionalBrowserArguments:
      return {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "AdditionalBrowserArguments"};
    case Setting::ReleaseChannelPreference:
      return {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "ReleaseChannelPreference"};
  }
  return {"", ""};
}

constexpr char kPolicyKey[] = "Software\\Policies\\Microsoft\\Edge\\WebView2\\";

// The channels' EdgeUpdate ids, in the vendor's default order: the most
// stable first.
constexpr std::array<const char*, 4> kChannels = {
    "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // WebView2 Runtime
    "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // Edge Beta
    "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // Edge Dev
    "{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // Edge Canary
};

// The views EdgeUpdate's registrations are read from, in order.
constexpr std::array<std::pair<Hive, RegistryView>, 3> kInstallViews = {{
    {Hive::LocalMachine, RegistryView::Bits32},
    {Hive::LocalMachine, RegistryView::Bits64},
    {Hive::CurrentUser, RegistryView::Default},
}};

std::optional<std::string> nonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string dllBelow(std::string folder, Architecture architecture) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\EBWebView\\" + std::string(architectureFolder(architecture)) + "\\EmbeddedBrowserWebView.dll";
}

bool usable(const std::string& version) {
  auto enough = compareVersions(version, kMinimumVersion);
  return enough && *enough >= 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string_view architectureFolder(Architecture architecture) {
  switch (architecture) {
    case Architecture::X64:
      return "x64";
    case Architecture::Arm64:
      return "arm64";
    case Architecture::X86:
      return "x86";
  }
  return "x64";
}

std::optional<std::string> readSetting(const System& system, Setting setting) {
  SettingNames name = names(setting);
  if (auto value = nonEmpty(system.environment(name.variable))) return value;
  std::string key = std::string(kPolicyKey) + name.policy;
  for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
    for (const std::string& valueName : {system.exeName, std::string("*")}) {
      if (valueName.empty()) continue;  // the key's default value is no setting
      if (auto value = nonEmpty(system.registry(hive, RegistryView::Default, key, valueName))) return value;
    }
  }
  return std::nullopt;
}

Discovery discoverRuntime(const System& system) {
  Discovery found;
  if (auto folder = readSetting(system, Setting::BrowserExecutableFolder)) {
    std::string dll = dllBelow(*folder, system.architecture);
    if (!system.fileExists(dll)) return found;
    RuntimeLocation runtime{dll, RuntimeType::FixedFolder, system.fileVersion(dll)};
    found.versions.push_back(runtime.version);
    if (usable(runtime.version)) found.runtime = runtime;
    return found;
  }
  std::vector<const char*> channels(kChannels.begin(), kChannels.end());
  if (readSetting(system, Setting::ReleaseChannelPreference) == "1") std::reverse(channels.begin(), channels.end());
  for (const char* channel : channels) {
    std::optional<RuntimeLocation> newest;
    for (auto [hive, view] : kInstallViews) {
      auto version = system.registry(hive, view, std::string("SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + channel, "pv");
      if (!version) continue;
      auto folder = nonEmpty(
          system.registry(hive, view, std::string("SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel, "EBWebView"));
      if (!folder) continue;
      std::string dll = dllBelow(*folder, system.architecture);
      if (!system.fileExists(dll)) continue;  // left behind by an uninstall: not installed
      found.versions.push_back(*version);
      if (!usable(*version)) continue;
      if (newest && compareVersions(*version, newest->version).value_or(0) <= 0) continue;
      newest = RuntimeLocation{dll, RuntimeType::Installed, *version};
    }
    if (newest && !found.runtime) found.runtime = newest;
  }
  return found;
}

std::string userDataFolder(const System& system, std::string_view appData) {
  if (auto folder = readSetting(system, Setting::UserDataFolder)) return *folder;
  if (appData.empty()) return {};
  return std::string(appData) + "\\" + system.exeName;
}

std::string mergeBrowserArguments(std::string_view user) {
  constexpr std::string_view kSwitch = "--disable-features=";
  // The value of the last --disable-features= switch, [begin, end) in `user`;
  // a switch ends at white space outside double quotes.
  std::optional<std::pair<std::size_t, std::size_t>> value;
  for (std::size_t i = 0; i < user.size();) {
    if (isSpace(user[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    bool quoted = false;
    for (; i < user.size() && (quoted || !isSpace(user[i])); ++i) {
      if (user[i] == '"') quoted = !quoted;
    }
    if (user.substr(start, i - start).starts_with(kSwitch)) value = {start + kSwitch.size(), i};
  }
  std::string merged(user);
  if (!value) {
    while (!merged.empty() && isSpace(merged.back())) merged.pop_back();
    if (!merged.empty()) merged += ' ';
    return merged + std::string(kSwitch) + std::string(kDisabledFeature);
  }
  auto [begin, end] = *value;
  // A quoted list ("--disable-features="A,B"") grows inside its quotes.
  if (end > begin && user[end - 1] == '"') --end;
  std::string list;
  for (char c : user.substr(begin, end - begin)) {
    if (c != '"') list += c;
  }
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = std::min(list.find(',', at), list.size());
    if (std::string_view(list).substr(at, comma - at) == kDisabledFeature) return merged;
    at = comma + 1;
  }
  merged.insert(end, (list.empty() ? "" : ",") + std::string(kDisabledFeature));
  return merged;
}

}  // namespace pocorin::windows::webview2
