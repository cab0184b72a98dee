// The Windows shell's own entry points, beyond shell::run: a run with a
// chosen web view (tests and the Wine test program use the stand-in) and the
// WebView2 runtime check. No Windows header here.
#pragma once

#include <string>
#include <vector>

#include "../../error.hpp"
#include "../shell.hpp"
#include "webview.hpp"
#include "webview2_runtime.hpp"

namespace shell::win32 {

struct RunConfig {
  // Makes the web view; empty for the build's own (the stand-in until a
  // WebView2 binding lands).
  WebViewFactory webView;
  // Check for the WebView2 runtime (and offer to install it) before any
  // window exists. Off only where the stand-in web view serves.
  bool checkRuntime = true;
};

Error run(const Options& options, RunConfig config);

// The "pv" values of the runtime's EdgeUpdate client keys that exist:
// HKLM (32-bit view), HKLM, HKCU.
std::vector<std::string> installedRuntimeVersions();

// The runtime check with the system's message boxes and the real installer.
Error ensureWebView2Runtime();

}  // namespace shell::win32
