// Finds the installed WebView2 runtime and starts it, without the vendor's
// loader DLL: the runtime's own EmbeddedBrowserWebView.dll is loaded from the
// folder that WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names (a fixed-version
// runtime) or, without it, from the folder EdgeUpdate registered for the
// installed runtime. The runtime check at start-up and the web view use the
// same discovery.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../../error.hpp"
#include "webview2_api.hpp"

namespace webview2 {

struct RuntimeLocation {
  std::wstring dll;    // the full path of EmbeddedBrowserWebView.dll
  int runtimeType = kRuntimeInstalled;
  std::string version;  // "120.0.2210.91"
};

struct Discovery {
  // Every version found, for the runtime check (an empty text for a
  // fixed-version folder whose DLL has no version).
  std::vector<std::string> versions;
  // The runtime to start: the newest one at least kMinimumVersion whose DLL
  // path is known; none when there is no such runtime.
  std::optional<RuntimeLocation> runtime;
};

// With WEBVIEW2_BROWSER_EXECUTABLE_FOLDER set, only that folder counts (its
// DLL's file version is the version; a folder without the DLL is no runtime).
// Otherwise the EdgeUpdate keys of HKLM (32-bit view), HKLM and HKCU: "pv"
// under Clients is the version, "EBWebView" under ClientState the folder.
Discovery discoverRuntime();

// %AppData%\<file name of the executable>, the web view's profile folder.
std::wstring userDataFolder();

// Loads the runtime's DLL and asks it to create an environment; `handler`
// then completes through the calling thread's message loop. The DLL stays
// loaded for the life of the process.
Error startEnvironment(const RuntimeLocation& runtime, const std::wstring& userData, IUnknown* options,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// "failed to ... (0x80004005)"
std::string failure(const char* what, HRESULT result);

}  // namespace webview2
