// Finds the WebView2 runtime and starts it, without the vendor's loader DLL,
// as that loader does for every WebView2 program (webview2_settings.hpp
// decides; this reads the system for it): the runtime's own
// EmbeddedBrowserWebView.dll is loaded from the fixed-version folder that
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or its policy names or, without one,
// from the folder EdgeUpdate registered for the first installed channel
// that has a usable runtime. The runtime check at start-up and the web view
// use the same discovery.
#pragma once

#include <windows.h>

#include <string>

#include "core/error.hpp"
#include "webview2_api.hpp"
#include "webview2_settings.hpp"

namespace pocorin::windows::webview2 {

// webview2::discoverRuntime on this system's environment, registry and files.
Discovery discoverRuntime();

// The web view's profile folder: WEBVIEW2_USER_DATA_FOLDER or its policy,
// else %AppData%\<file name of the executable>.
std::wstring userDataFolder();

// The environment's AdditionalBrowserArguments: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
// or its policy, merged with the program's own (mergeBrowserArguments).
std::wstring browserArguments();

// Loads the runtime's DLL and asks it to create an environment; `handler`
// then completes through the calling thread's message loop. When the entry
// point or its completion fails, the entry point is called once more (as the
// vendor's loader does), and `handler` gets that second outcome. The DLL
// stays loaded for the life of the process.
core::Error startEnvironment(const RuntimeLocation& runtime, const std::wstring& userData, IUnknown* options,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// "failed to ... (0x80004005)"
std::string failure(const char* what, HRESULT result);

}  // namespace pocorin::windows::webview2
