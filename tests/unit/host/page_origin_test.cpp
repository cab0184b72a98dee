// How both web views answer the page's requests under their origins, and
// which URIs belong to the page.
#include "host/page_origin.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

constexpr unsigned char kPage[] = "<!DOCTYPE html>";
constexpr unsigned char kImage[] = "\x89PNG";

const std::array<core::Asset, 2> kFiles{{
    {"index.html", "text/html; charset=utf-8", {kPage, sizeof kPage - 1}},
    {"cat_up.png", "image/png", {kImage, sizeof kImage - 1}},
}};

TEST(PageOrigin, OnlyTheExactOriginIsThePage) {
  struct Case {
    const char* uri;
    bool inOrigin;
  };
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
      {"app://pocorin/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::kHttpsOrigin.contains(c.uri), c.inOrigin) << c.uri;
  EXPECT_TRUE(host::kAppOrigin.contains("app://pocorin/style.css"));
  EXPECT_FALSE(host::kAppOrigin.contains("app://pocorin.elsewhere/style.css"));
  EXPECT_FALSE(host::kAppOrigin.contains("https://pocorin.example/style.css"));
  EXPECT_EQ(host::kHttpsOrigin.startPage(), "https://pocorin.example/index.html");
  EXPECT_EQ(host::kAppOrigin.startPage(), "app://pocorin/index.html");
}

TEST(PageOrigin, ServesTheSetsFilesWithTheirTypeAndThePagePolicy) {
  const core::AssetSet set(kFiles);
  struct Case {
    const char* path;  // below the origin, or a whole URI elsewhere
    int status;
    const char* type;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"index.html", 200, "text/html; charset=utf-8", sizeof kPage - 1},
      {"", 200, "text/html; charset=utf-8", sizeof kPage - 1},
      {"cat_up.png?v=2#top", 200, "image/png", sizeof kImage - 1},
      {"missing.js", 404, "text/plain; charset=utf-8", 0},
      {"Index.html", 404, "text/plain; charset=utf-8", 0},
      {"%69ndex.html", 404, "text/plain; charset=utf-8", 0},
      {"sub/../index.html", 404, "text/plain; charset=utf-8", 0},
      // A file of the set under another origin is never served.
      {"https://elsewhere.example/index.html", 404, "text/plain; charset=utf-8", 0},
      {"https://pocorin.example.com/index.html", 404, "text/plain; charset=utf-8", 0},
      {"app://elsewhere/index.html", 404, "text/plain; charset=utf-8", 0},
  };
  for (const host::PageOrigin& origin : {host::kHttpsOrigin, host::kAppOrigin}) {
    for (const auto& c : cases) {
      std::string path = c.path;
      std::string uri = path.find("://") == std::string::npos ? std::string(origin.base) + path : path;
      host::PageResponse response = host::respond(set, origin, uri);
      EXPECT_EQ(response.status, c.status) << uri;
      EXPECT_EQ(response.reason, c.status == 200 ? "OK" : "Not Found") << uri;
      EXPECT_EQ(response.body.size(), c.bytes) << uri;
      using Headers = std::vector<std::pair<std::string_view, std::string_view>>;
      EXPECT_EQ(response.headers(), (Headers{{"Content-Type", c.type},
                                             {"Content-Security-Policy", core::kContentSecurityPolicy},
                                             {"X-Content-Type-Options", "nosniff"},
                                             {"Cache-Control", "no-store"}}))
          << uri;
    }
  }
}

TEST(PageOrigin, TheBodyIsTheAssetsOwnBytes) {
  const core::AssetSet set(kFiles);
  host::PageResponse response = host::respond(set, host::kHttpsOrigin, "https://pocorin.example/cat_up.png");
  EXPECT_EQ(response.body.data(), kImage);
}

}  // namespace
