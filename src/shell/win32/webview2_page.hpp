// How the WebView2 web view serves the page: the made-up https origin the
// embedded asset set appears under, the answer to each resource request, and
// which navigations and messages belong to the page. Pure and platform-neutral
// (no Windows header), so host tests check it on any build machine; the
// binding (webview_webview2.cpp) turns the answers into runtime objects.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "../assets.hpp"

namespace webview2 {

// The page's origin. The runtime never looks it up: every request below it is
// answered from the asset set.
inline constexpr std::string_view kOrigin = "https://pocorin.example/";
inline constexpr std::string_view kStartPage = "https://pocorin.example/index.html";
// The resource filter that routes every request below the origin to the host.
inline constexpr std::string_view kResourceFilter = "https://pocorin.example/*";

// Whether `uri` lies below the page's origin (scheme, host and the slash after
// it must match exactly: "https://pocorin.example.com/" does not).
bool inOrigin(std::string_view uri);

struct PageResponse {
  int status = 404;
  std::string_view reason = "Not Found";
  // "Name: value" lines separated by CR LF, as the runtime takes them.
  std::string headers;
  std::span<const unsigned char> body;
};

// The answer to a request for `uri`: the asset at its path (query and
// fragment ignored) with its MIME type, or 404 for a path not in the set or a
// URI outside the origin. Every answer carries the page's
// Content-Security-Policy, nosniff and no-store.
PageResponse respond(const shell::AssetSet& assets, std::string_view uri);

}  // namespace webview2
