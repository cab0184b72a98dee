// The embedded asset set: which paths the app:// scheme serves, and as what.
#include "core/assets.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

using namespace pocorin;

namespace {

constexpr unsigned char kPage[] = "<!DOCTYPE html>";
constexpr unsigned char kStyle[] = "body{}";
constexpr unsigned char kImage[] = "\x89PNG";

const std::array<core::Asset, 3> kFiles{{
    {"index.html", "text/html; charset=utf-8", {kPage, sizeof kPage - 1}},
    {"style.css", "text/css; charset=utf-8", {kStyle, sizeof kStyle - 1}},
    {"cat_up.png", "image/png", {kImage, sizeof kImage - 1}},
}};

TEST(AssetSet, FindsFilesByTheirPathBelowTheRoot) {
  const core::AssetSet set(kFiles);
  struct Case {
    std::string path;
    const char* served;  // nullptr: nothing is served
  };
  const Case cases[] = {
      {"/index.html", "index.html"},
      {"index.html", "index.html"},
      {"/", "index.html"},
      {"", "index.html"},
      {"//index.html", "index.html"},
      {"/?v=1", "index.html"},
      {"/style.css?v=2&x=../../etc", "style.css"},
      {"cat_up.png#top", "cat_up.png"},
      {"/cat_up.png?", "cat_up.png"},
      // Nothing but the set's own names, character for character.
      {"/missing.png", nullptr},
      {"/INDEX.HTML", nullptr},
      {"/index.htm", nullptr},
      {"/index.html/", nullptr},
      {"/index.html.bak", nullptr},
      {"/%69ndex.html", nullptr},
      {"/ index.html", nullptr},
      {std::string("/index.html\0.png", 16), nullptr},
      // No way out of the set.
      {"../index.html", nullptr},
      {"/../index.html", nullptr},
      {"/./index.html", nullptr},
      {"/frontend/../index.html", nullptr},
      {"/..%2fCMakeLists.txt", nullptr},
      {"/../../../etc/passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"\\index.html", nullptr},
      {"?index.html", "index.html"},  // the query is not part of the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = set.find(c.path);
    if (!c.served) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, c.served);
  }
}

TEST(AssetSet, AnEmptySetServesNothing) {
  const core::AssetSet set(std::span<const core::Asset>{});
  EXPECT_FALSE(set.find("/").has_value());
  EXPECT_FALSE(set.find("/index.html").has_value());
}

TEST(AssetSet, MimeTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"cat_up.png", "image/png"},
      {"art/icon.svg", "image/svg+xml"},
      {"data.json", "application/json"},
      {"font.woff2", "font/woff2"},
      {"favicon.ico", "image/x-icon"},
      {"notes.txt", "text/plain; charset=utf-8"},
      {"cat_up.png.exe", "application/octet-stream"},
      {"html", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(core::mimeTypeFor(path), type);
  }
}

// The set built from frontend/dist holds the page's files, each typed by its
// name: a script served as octet-stream would not run under nosniff.
TEST(AssetSet, ThePageHasItsFilesWithTheirTypes) {
  const core::AssetSet& page = core::frontendAssets();
  const std::pair<const char*, const char*> expected[] = {
      {"index.html", "text/html; charset=utf-8"},    {"style.css", "text/css; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},  {"cat_up.png", "image/png"},
      {"cat_down.png", "image/png"},                 {"cat_down_power.png", "image/png"},
      {"cat_up_power.png", "image/png"},
  };
  for (const auto& [path, type] : expected) {
    SCOPED_TRACE(path);
    auto found = page.find(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->mimeType, type);
    EXPECT_FALSE(found->bytes.empty());
  }
  ASSERT_TRUE(page.find("/").has_value());
  EXPECT_EQ(page.find("/")->path, "index.html");
  for (const core::Asset& asset : page.files()) {
    SCOPED_TRACE(std::string(asset.path));
    EXPECT_EQ(asset.mimeType, core::mimeTypeFor(asset.path));
    EXPECT_NE(asset.path.front(), '/');
  }
}

}  // namespace
