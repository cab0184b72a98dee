// The web view of the Windows shell: a WebView2 controller in the shell's
// window, started through the built-in loader (webview2_loader.hpp).
#pragma once

#include "webview.hpp"

namespace pocorin::windows::webview2 {

// Makes the WebView2 web view. Creating it waits, in a message loop, for the
// runtime's environment and controller; it fails (with the error text) when
// there is no runtime, when either cannot be created or when the runtime has
// not answered within 60 s.
WebViewFactory webView2Factory();

}  // namespace pocorin::windows::webview2
