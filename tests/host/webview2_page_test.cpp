// How the Windows web view answers the page's requests under its https
// origin, and which URIs belong to the page.
#include "shell/win32/webview2_page.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

// Pins down how the page's requests are answered. inOrigin() decides whether a URI lies below the
// page's origin, and respond() looks the file up in an asset set and gives status, reason, headers
// and body. URIs are compared as written, so a spelling that a browser would treat as equal is
// still refused.
constexpr unsigned char kPage[] = "<!DOCTYPE html>";
constexpr unsigned char kImage[] = "\x89PNG";

// Each size leaves out the NUL that ends the literal, giving 15 and 4 bytes. The entries point
// into the arrays above, which must outlive them.
const std::array<shell::Asset, 2> kFiles{{
    {"index.html", "text/html; charset=utf-8", {kPage, sizeof kPage - 1}},
    {"cat_up.png", "image/png", {kImage, sizeof kImage - 1}},
}};

TEST(WebView2Page, OnlyTheExactOriginIsThePage) {
  struct Case {
    const char* uri;
    bool inOrigin;
  };
  // The slash after the host is part of the match. Without it the .com, @ and :8443 cases would
  // pass as prefixes.
  const Case cases[] = {
      {"https://pocorin.example/", true},
      {"https://pocorin.example/index.html", true},
      {"https://pocorin.example/cat_up.png?v=1#x", true},
      {"https://pocorin.example", false},  // no path: not below the origin
      {"https://pocorin.example.com/index.html", false},
      {"https://pocorin.example@elsewhere.example/", false},
      {"https://pocorin.example:8443/index.html", false},
      {"http://pocorin.example/index.html", false},
      {"HTTPS://POCORIN.EXAMPLE/index.html", false},
      {"https://elsewhere.example/https://pocorin.example/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(webview2::inOrigin(c.uri), c.inOrigin) << c.uri;
}

TEST(WebView2Page, ServesTheSetsFilesWithTheirTypeAndThePagePolicy) {
  const shell::AssetSet set(kFiles);
  const std::string policy = std::string("\r\nContent-Security-Policy: ") + shell::kContentSecurityPolicy +
                             "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
  struct Case {
    const char* uri;
    int status;
    const char* type;
    std::size_t bytes;
  };
  // The query and fragment are cut off and a bare slash becomes index.html. Case, percent escapes
  // and dot segments are left as they are, so those spellings find no file.
  const Case cases[] = {
      {"https://pocorin.example/index.html", 200, "text/html; charset=utf-8", sizeof kPage - 1},
      {"https://pocorin.example/", 200, "text/html; charset=utf-8", sizeof kPage - 1},
      {"https://pocorin.example/cat_up.png?v=2#top", 200, "image/png", sizeof kImage - 1},
      {"https://pocorin.example/missing.js", 404, "text/plain; charset=utf-8", 0},
      {"https://pocorin.example/Index.html", 404, "text/plain; charset=utf-8", 0},
      {"https://pocorin.example/%69ndex.html", 404, "text/plain; charset=utf-8", 0},
      {"https://pocorin.example/sub/../index.html", 404, "text/plain; charset=utf-8", 0},
      // A file of the set under another origin is never served.
      {"https://elsewhere.example/index.html", 404, "text/plain; charset=utf-8", 0},
      {"https://pocorin.example.com/index.html", 404, "text/plain; charset=utf-8", 0},
  };
  for (const auto& c : cases) {
    webview2::PageResponse response = webview2::respond(set, c.uri);
    EXPECT_EQ(response.status, c.status) << c.uri;
    EXPECT_EQ(response.reason, c.status == 200 ? "OK" : "Not Found") << c.uri;
    EXPECT_EQ(response.body.size(), c.bytes) << c.uri;
    // Compared as one string: a 404 carries the same policy headers, their order is fixed and no
    // line break follows the last.
    EXPECT_EQ(response.headers, std::string("Content-Type: ") + c.type + policy) << c.uri;
  }
}

TEST(WebView2Page, TheBodyIsTheAssetsOwnBytes) {
  const shell::AssetSet set(kFiles);
  webview2::PageResponse response = webview2::respond(set, "https://pocorin.example/cat_up.png");
  // Compares addresses, not contents: the body is a view of the asset, whose bytes must outlive
  // the response.
  EXPECT_EQ(response.body.data(), kImage);
}

}  // namespace
