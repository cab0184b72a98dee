// The embedded asset set: the files of frontend/dist, compiled into the
// executable, looked up by their path below the page's root.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pocorin::core {

struct Asset {
  std::string_view path;  // "index.html", "cat_up.png", ...
  std::string_view mimeType;
  std::span<const unsigned char> bytes;
};

class AssetSet {
 public:
  explicit AssetSet(std::span<const Asset> files) : files_(files) {}
  // The asset at `path` ("/index.html" and "index.html" alike; "/" and "" are
  // index.html). No other path is ever served, and nothing from disk.
  std::optional<Asset> find(std::string_view path) const;
  std::span<const Asset> files() const { return files_; }

 private:
  std::span<const Asset> files_;
};

// The Content-Security-Policy every page response carries, on every
// platform: the page's own files only, no connections, frames or plugins.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'; "
    "connect-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// The MIME type by file extension; "application/octet-stream" when unknown.
std::string_view mimeTypeFor(std::string_view path);

// The page's files, generated at build time from frontend/dist.
const AssetSet& frontendAssets();

// The page runtime's source (runtime.js), generated at build time.
std::string_view runtimeSource();

}  // namespace pocorin::core
