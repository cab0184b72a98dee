// Where the page is served from, the same rules for both web views: the
// page's origin (the embedded asset set appears below it, and nothing else
// does), its start page, and the answer to each request. Each web view turns
// the answers into its own objects (linux/gtk/webview_gtk.cpp,
// windows/webview2/webview_webview2.cpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assets.hpp"

namespace pocorin::host {

struct PageOrigin {
  std::string_view base;  // "app://pocorin/": scheme, host and the slash after it

  std::string startPage() const { return std::string(base) + "index.html"; }
  // Whether `uri` lies below the origin: scheme, host and the slash after it
  // match exactly ("https://pocorin.example.com/" is not below
  // "https://pocorin.example/").
  bool contains(std::string_view uri) const { return uri.substr(0, base.size()) == base; }
};

// WebKitGTK serves a URI scheme of the program's own. WebView2 takes custom
// schemes only from newer runtimes, so there the page lives under a made-up
// https origin whose every request the program answers itself (the runtime
// never looks the host up).
inline constexpr PageOrigin kAppOrigin{"app://pocorin/"};
inline constexpr PageOrigin kHttpsOrigin{"https://pocorin.example/"};

struct PageResponse {
  int status = 404;
  std::string_view reason = "Not Found";
  std::string_view contentType = "text/plain; charset=utf-8";
  std::span<const unsigned char> body;

  // What every answer carries, in order: its type, the page's
  // Content-Security-Policy, nosniff and no-store.
  std::vector<std::pair<std::string_view, std::string_view>> headers() const;
};

// The answer to a request for `uri`: the asset at its path (query and
// fragment ignored) with its MIME type, or 404 for a path not in the set or a
// URI outside `origin`.
PageResponse respond(const core::AssetSet& assets, const PageOrigin& origin, std::string_view uri);

}  // namespace pocorin::host
