// The Windows shell's entry points: the run, with the build's own web view or
// a chosen one (the Wine test program uses the stand-in), and the WebView2
// runtime check. No Windows header here.
#pragma once

#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/shell.hpp"
#include "windows/webview2/webview.hpp"
#include "windows/webview2/webview2_runtime.hpp"

namespace shell::win32 {

struct RunConfig {
  // Makes the web view; empty for the build's own (WebView2).
  WebViewFactory webView;
  // Check for the WebView2 runtime (and offer to install it) before any
  // window exists. Off only where the stand-in web view serves.
  bool checkRuntime = true;
};

Error run(const Options& options, RunConfig config);

// The versions of the WebView2 runtimes found, as the web view finds them
// (webview2::discoverRuntime): the fixed-version folder's DLL, or the "pv"
// values of the installed channels whose runtime DLL is there.
std::vector<std::string> installedRuntimeVersions();

// The runtime check with the system's message boxes and the real installer.
Error ensureWebView2Runtime();

}  // namespace shell::win32
