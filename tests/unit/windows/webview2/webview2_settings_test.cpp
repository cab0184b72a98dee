// Finding and starting the WebView2 runtime as the vendor's loader does:
// the settings' precedence, the channels and their installs, the runtime's
// architecture folder, the profile folder and the browser's arguments, on a
// made-up system (environment, registry and files in maps).
#include "windows/webview2/webview2_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "windows/webview2/webview2_runtime.hpp"

using namespace pocorin;

namespace {

using windows::webview2::Architecture;
using windows::webview2::Hive;
using windows::webview2::RegistryView;
using windows::webview2::RuntimeState;
using windows::webview2::Setting;

struct FakeSystem {
  std::map<std::string, std::string> variables;
  std::map<std::tuple<Hive, RegistryView, std::string, std::string>, std::string> values;
  std::map<std::string, std::string> files;  // path -> file version
  Architecture architecture = Architecture::X64;

  windows::webview2::System system() {
    windows::webview2::System s;
    s.exeName = "pocorin.exe";
    s.architecture = architecture;
    s.environment = [this](const std::string& name) -> std::optional<std::string> {
      auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    s.registry = [this](Hive hive, RegistryView view, const std::string& key,
                        const std::string& name) -> std::optional<std::string> {
      auto found = values.find({hive, view, key, name});
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
    s.fileExists = [this](const std::string& path) { return files.count(path) > 0; };
    s.fileVersion = [this](const std::string& path) { return files.count(path) ? files.at(path) : std::string(); };
    return s;
  }
};

// ---- settings ----

enum class Where { Variable, MachineExe, MachineAny, UserExe, UserAny, MachineOtherExe };

TEST(WebView2Settings, VariableThenMachinePolicyThenUserPolicy) {
  struct Names {
    Setting setting;
    const char* variable;
    const char* key;
  };
  const Names settings[] = {
      {Setting::BrowserExecutableFolder, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder"},
      {Setting::UserDataFolder, "WEBVIEW2_USER_DATA_FOLDER", "Software\\Policies\\Microsoft\\Edge\\WebView2\\UserDataFolder"},
      {Setting::AdditionalBrowserArguments, "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\AdditionalBrowserArguments"},
      {Setting::ReleaseChannelPreference, "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
       "Software\\Policies\\Microsoft\\Edge\\WebView2\\ReleaseChannelPreference"},
  };
  struct Case {
    std::vector<std::pair<Where, std::string>> present;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{Where::Variable, "v"}, {Where::MachineExe, "m"}, {Where::UserExe, "u"}}, "v"},
      {{{Where::Variable, ""}, {Where::MachineExe, "m"}}, "m"},  // empty: unset
      {{{Where::MachineExe, "m"}, {Where::MachineAny, "m*"}, {Where::UserExe, "u"}}, "m"},
      {{{Where::MachineAny, "m*"}, {Where::UserExe, "u"}}, "m*"},  // HKLM as a whole first
      {{{Where::MachineExe, ""}, {Where::MachineAny, "m*"}}, "m*"},
      {{{Where::UserExe, "u"}, {Where::UserAny, "u*"}}, "u"},
      {{{Where::UserExe, ""}, {Where::UserAny, "u*"}}, "u*"},
      {{{Where::MachineOtherExe, "other"}}, std::nullopt},  // another program's value
      {{{Where::Variable, ""}, {Where::MachineExe, ""}, {Where::UserAny, ""}}, std::nullopt},
  };
  for (const auto& names : settings) {
    for (const auto& c : cases) {
      FakeSystem fake;
      for (const auto& [where, value] : c.present) {
        switch (where) {
          case Where::Variable:
            fake.variables[names.variable] = value;
            break;
          case Where::MachineExe:
            fake.values[{Hive::LocalMachine, RegistryView::Default, names.key, "pocorin.exe"}] = value;
            break;
          case Where::MachineAny:
            fake.values[{Hive::LocalMachine, RegistryView::Default, names.key, "*"}] = value;
            break;
          case Where::UserExe:
            fake.values[{Hive::CurrentUser, RegistryView::Default, names.key, "pocorin.exe"}] = value;
            break;
          case Where::UserAny:
            fake.values[{Hive::CurrentUser, RegistryView::Default, names.key, "*"}] = value;
            break;
          case Where::MachineOtherExe:
            fake.values[{Hive::LocalMachine, RegistryView::Default, names.key, "other.exe"}] = value;
            break;
        }
      }
      EXPECT_EQ(windows::webview2::readSetting(fake.system(), names.setting), c.expected)
          << names.variable << " with " << c.present.size() << " values, expecting "
          << c.expected.value_or("(unset)");
    }
  }
}

TEST(WebView2Settings, ProfileFolderFromTheSettingElseAppData) {
  struct Case {
    std::optional<std::string> variable;
    std::string appData;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "C:\\Users\\a\\AppData\\Roaming", "C:\\Users\\a\\AppData\\Roaming\\pocorin.exe"},
      {"D:\\profile", "C:\\Users\\a\\AppData\\Roaming", "D:\\profile"},
      {"", "C:\\Users\\a\\AppData\\Roaming", "C:\\Users\\a\\AppData\\Roaming\\pocorin.exe"},
      {std::nullopt, "", ""},  // no AppData: the runtime's own default
  };
  for (const auto& c : cases) {
    FakeSystem fake;
    if (c.variable) fake.variables["WEBVIEW2_USER_DATA_FOLDER"] = *c.variable;
    EXPECT_EQ(windows::webview2::userDataFolder(fake.system(), c.appData), c.expected) << c.variable.value_or("(unset)");
  }
}

// ---- discovery ----

enum Channel { Runtime, Beta, Dev, Canary };
const char* const kGuids[] = {"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
                              "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"};
const char* const kChannelNames[] = {"runtime", "beta", "dev", "canary"};

struct Install {
  Channel channel;
  Hive hive;
  RegistryView view;
  std::string version;
  bool folder = true;  // EBWebView registered
  bool dll = true;     // and the DLL there
};

std::string installFolder(Channel channel, const std::string& version) {
  return std::string("C:\\Edge\\") + kChannelNames[channel] + "\\" + version;
}

std::string dllIn(const std::string& folder, const char* architecture = "x64") {
  return folder + "\\EBWebView\\" + architecture + "\\EmbeddedBrowserWebView.dll";
}

void add(FakeSystem& fake, const Install& install) {
  std::string guid = kGuids[install.channel];
  fake.values[{install.hive, install.view, "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" + guid, "pv"}] = install.version;
  if (!install.folder) return;
  std::string folder = installFolder(install.channel, install.version);
  fake.values[{install.hive, install.view, "SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\" + guid, "EBWebView"}] =
      folder;
  if (install.dll) fake.files[dllIn(folder)] = "1.0.0.0";  // an install's own version is its "pv"
}

TEST(WebView2Discovery, ChannelsInstallsAndTheFixedFolder) {
  constexpr auto LM = Hive::LocalMachine;
  constexpr auto CU = Hive::CurrentUser;
  constexpr auto V32 = RegistryView::Bits32;
  constexpr auto V64 = RegistryView::Bits64;
  constexpr auto Any = RegistryView::Default;
  struct Case {
    const char* what;
    std::vector<Install> installs;
    std::optional<std::string> preference;  // WEBVIEW2_RELEASE_CHANNEL_PREFERENCE
    std::optional<Channel> channel;         // the runtime found, with its version
    std::string version;
    std::vector<std::string> versions;  // counted for the check, in any order
    RuntimeState state;
  };
  const Case cases[] = {
      {"only Edge Beta (HKCU)", {{Beta, CU, Any, "120.0.1.0"}}, std::nullopt, Beta, "120.0.1.0", {"120.0.1.0"},
       RuntimeState::Ready},
      {"the runtime before Canary, even an older one",
       {{Canary, CU, Any, "125.0.0.0"}, {Runtime, LM, V32, "110.0.0.0"}}, std::nullopt, Runtime, "110.0.0.0",
       {"110.0.0.0", "125.0.0.0"}, RuntimeState::Ready},
      {"preference 0 is the default order",
       {{Canary, CU, Any, "125.0.0.0"}, {Runtime, LM, V32, "110.0.0.0"}}, "0", Runtime, "110.0.0.0",
       {"110.0.0.0", "125.0.0.0"}, RuntimeState::Ready},
      {"preference 1: Canary first", {{Canary, CU, Any, "125.0.0.0"}, {Runtime, LM, V32, "110.0.0.0"}}, "1", Canary,
       "125.0.0.0", {"110.0.0.0", "125.0.0.0"}, RuntimeState::Ready},
      {"Beta before Dev", {{Beta, LM, V64, "120.0.0.0"}, {Dev, LM, V64, "121.0.0.0"}}, std::nullopt, Beta, "120.0.0.0",
       {"120.0.0.0", "121.0.0.0"}, RuntimeState::Ready},
      {"preference 1: Dev before Beta", {{Beta, LM, V64, "120.0.0.0"}, {Dev, LM, V64, "121.0.0.0"}}, "1", Dev,
       "121.0.0.0", {"120.0.0.0", "121.0.0.0"}, RuntimeState::Ready},
      {"a channel whose runtime is too old is passed over",
       {{Runtime, LM, V32, "90.0.818.66"}, {Dev, CU, Any, "121.0.0.0"}}, std::nullopt, Dev, "121.0.0.0",
       {"90.0.818.66", "121.0.0.0"}, RuntimeState::Ready},
      {"a version without its folder is not installed",
       {{Runtime, LM, V32, "130.0.0.0", false}, {Beta, CU, Any, "120.0.0.0"}}, std::nullopt, Beta, "120.0.0.0",
       {"120.0.0.0"}, RuntimeState::Ready},
      {"nor one whose DLL is missing", {{Runtime, LM, V32, "130.0.0.0", true, false}, {Beta, CU, Any, "120.0.0.0"}},
       std::nullopt, Beta, "120.0.0.0", {"120.0.0.0"}, RuntimeState::Ready},
      {"left-overs only: Missing, not a start that fails",
       {{Runtime, LM, V32, "130.0.0.0", false}, {Beta, CU, Any, "120.0.0.0", true, false}}, std::nullopt,
       std::nullopt, "", {}, RuntimeState::Missing},
      {"the newest install of the channel",
       {{Runtime, LM, V32, "110.0.0.0"}, {Runtime, LM, V64, "120.0.0.0"}, {Runtime, CU, Any, "100.0.0.0"}},
       std::nullopt, Runtime, "120.0.0.0", {"100.0.0.0", "110.0.0.0", "120.0.0.0"}, RuntimeState::Ready},
      {"the newest usable one (numeric order)", {{Runtime, LM, V32, "99.0.0.0"}, {Runtime, CU, Any, "100.0.0.0"}},
       std::nullopt, Runtime, "100.0.0.0", {"100.0.0.0", "99.0.0.0"}, RuntimeState::Ready},
      {"only too old ones: Outdated", {{Runtime, LM, V32, "90.0.818.66"}, {Canary, CU, Any, "93.0.0.0"}}, "1",
       std::nullopt, "", {"90.0.818.66", "93.0.0.0"}, RuntimeState::Outdated},
  };
  for (const auto& c : cases) {
    FakeSystem fake;
    for (const auto& install : c.installs) add(fake, install);
    if (c.preference) fake.variables["WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"] = *c.preference;
    windows::webview2::Discovery found = windows::webview2::discoverRuntime(fake.system());
    if (c.channel) {
      ASSERT_TRUE(found.runtime) << c.what;
      EXPECT_EQ(found.runtime->dll, dllIn(installFolder(*c.channel, c.version))) << c.what;
      EXPECT_EQ(found.runtime->version, c.version) << c.what;
      EXPECT_EQ(found.runtime->type, windows::webview2::RuntimeType::Installed) << c.what;
    } else {
      EXPECT_FALSE(found.runtime) << c.what << ": " << found.runtime->dll;
    }
    std::vector<std::string> versions = found.versions;
    std::sort(versions.begin(), versions.end());
    std::vector<std::string> expected = c.versions;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(versions, expected) << c.what;
    EXPECT_EQ(windows::webview2::assess(found.versions), c.state) << c.what;
  }
}

TEST(WebView2Discovery, FixedFolderIsTheOnlyRuntimeThatCounts) {
  struct Case {
    const char* what;
    std::string folder;                     // the setting (from a policy value here)
    std::optional<std::string> dllVersion;  // the DLL there and its version; nullopt: no DLL
    bool started;
    RuntimeState state;
  };
  const Case cases[] = {
      {"a usable fixed-version runtime", "D:\\Fixed", "120.0.2210.91", true, RuntimeState::Ready},
      {"a trailing backslash", "D:\\Fixed\\", "120.0.2210.91", true, RuntimeState::Ready},
      {"too old", "D:\\Fixed", "90.0.818.66", false, RuntimeState::Outdated},
      {"a DLL without a version", "D:\\Fixed", "", false, RuntimeState::Missing},
      {"no DLL: the installed runtime does not stand in", "D:\\Fixed", std::nullopt, false, RuntimeState::Missing},
  };
  for (const auto& c : cases) {
    FakeSystem fake;
    add(fake, {Runtime, Hive::LocalMachine, RegistryView::Bits32, "125.0.0.0"});
    fake.values[{Hive::CurrentUser, RegistryView::Default,
                 "Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder", "pocorin.exe"}] = c.folder;
    if (c.dllVersion) fake.files[dllIn("D:\\Fixed")] = *c.dllVersion;
    windows::webview2::Discovery found = windows::webview2::discoverRuntime(fake.system());
    EXPECT_EQ(found.runtime.has_value(), c.started) << c.what;
    if (found.runtime) {
      EXPECT_EQ(found.runtime->dll, dllIn("D:\\Fixed")) << c.what;
      EXPECT_EQ(found.runtime->type, windows::webview2::RuntimeType::FixedFolder) << c.what;
      EXPECT_EQ(found.runtime->version, *c.dllVersion) << c.what;
    }
    EXPECT_EQ(found.versions, c.dllVersion ? std::vector<std::string>{*c.dllVersion} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(windows::webview2::assess(found.versions), c.state) << c.what;
  }
}

TEST(WebView2Discovery, TheDllOfTheBuildsOwnArchitecture) {
  for (auto [architecture, folder] : {std::pair{Architecture::X64, "x64"}, std::pair{Architecture::Arm64, "arm64"},
                                      std::pair{Architecture::X86, "x86"}}) {
    EXPECT_EQ(windows::webview2::architectureFolder(architecture), folder);
    // Installed: a runtime with only this architecture's DLL is found by a
    // build of that architecture only.
    for (Architecture build : {Architecture::X64, Architecture::Arm64, Architecture::X86}) {
      FakeSystem fake;
      fake.architecture = build;
      add(fake, {Runtime, Hive::CurrentUser, RegistryView::Default, "120.0.0.0", true, false});
      fake.files[dllIn(installFolder(Runtime, "120.0.0.0"), folder)] = "120.0.0.0";
      auto found = windows::webview2::discoverRuntime(fake.system());
      EXPECT_EQ(found.runtime.has_value(), build == architecture) << folder;
      // Fixed-version: the same.
      fake.variables["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\Fixed";
      fake.files[dllIn("D:\\Fixed", folder)] = "120.0.0.0";
      found = windows::webview2::discoverRuntime(fake.system());
      EXPECT_EQ(found.runtime.has_value(), build == architecture) << folder << " (fixed)";
    }
  }
#if defined(__x86_64__)
  EXPECT_EQ(windows::webview2::kTargetArchitecture, Architecture::X64);
#elif defined(__aarch64__)
  EXPECT_EQ(windows::webview2::kTargetArchitecture, Architecture::Arm64);
#elif defined(__i386__)
  EXPECT_EQ(windows::webview2::kTargetArchitecture, Architecture::X86);
#endif
}

// ---- the browser's arguments ----

TEST(WebView2Arguments, NativeOcclusionIsAlwaysDisabledInTheLastDisableFeaturesSwitch) {
  struct Case {
    const char* user;
    const char* expected;
  };
  const Case cases[] = {
      {"", "--disable-features=CalculateNativeWinOcclusion"},
      {"--lang=de", "--lang=de --disable-features=CalculateNativeWinOcclusion"},
      {"--lang=de  ", "--lang=de --disable-features=CalculateNativeWinOcclusion"},
      {"--disable-features=Foo", "--disable-features=Foo,CalculateNativeWinOcclusion"},
      {"--disable-features=", "--disable-features=CalculateNativeWinOcclusion"},
      {"--disable-features=CalculateNativeWinOcclusion", "--disable-features=CalculateNativeWinOcclusion"},
      {"--disable-features=Foo,CalculateNativeWinOcclusion,Bar --lang=de",
       "--disable-features=Foo,CalculateNativeWinOcclusion,Bar --lang=de"},
      {"--disable-features=CalculateNativeWinOcclusionX",  // another feature's name
       "--disable-features=CalculateNativeWinOcclusionX,CalculateNativeWinOcclusion"},
      // Several switches: Chromium keeps the last --disable-features=.
      {"--disable-features=A --enable-features=B --disable-features=C --lang=de",
       "--disable-features=A --enable-features=B --disable-features=C,CalculateNativeWinOcclusion --lang=de"},
      {"--disable-features=CalculateNativeWinOcclusion --disable-features=A",
       "--disable-features=CalculateNativeWinOcclusion --disable-features=A,CalculateNativeWinOcclusion"},
      {"--disable-features=A --disable-features=CalculateNativeWinOcclusion",
       "--disable-features=A --disable-features=CalculateNativeWinOcclusion"},
      // Inside quotes it is no switch; a quoted list grows inside its quotes.
      {"--user-agent=\"a --disable-features=X\"",
       "--user-agent=\"a --disable-features=X\" --disable-features=CalculateNativeWinOcclusion"},
      {"--disable-features=\"A,B\"", "--disable-features=\"A,B,CalculateNativeWinOcclusion\""},
  };
  for (const auto& c : cases) EXPECT_EQ(windows::webview2::mergeBrowserArguments(c.user), c.expected) << c.user;
}

}  // namespace
