/*
 * Tests by prefix whether a URI belongs to the page and builds the response for a request from the
 * asset set.
 */
#include "webview2_page.hpp"

namespace webview2 {

bool inOrigin(std::string_view uri) { return uri.substr(0, kOrigin.size()) == kOrigin; }

PageResponse respond(const shell::AssetSet& assets, std::string_view uri) {
  PageResponse response;
  std::optional<shell::Asset> asset;
  if (inOrigin(uri)) asset = assets.find(uri.substr(kOrigin.size()));
  std::string_view type = "text/plain; charset=utf-8";
  if (asset) {
    response.status = 200;
    response.reason = "OK";
    response.body = asset->bytes;
    type = asset->mimeType;
  }
  response.headers = "Content-Type: " + std::string(type) +
                     "\r\nContent-Security-Policy: " + shell::kContentSecurityPolicy +
                     "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
  return response;
}

}  // namespace webview2
