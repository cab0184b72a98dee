#include "page_origin.hpp"

namespace pocorin::host {

std::vector<std::pair<std::string_view, std::string_view>> PageResponse::headers() const {
  return {{"Content-Type", contentType},
          {"Content-Security-Policy", core::kContentSecurityPolicy},
          {"X-Content-Type-Options", "nosniff"},
          {"Cache-Control", "no-store"}};
}

PageResponse respond(const core::AssetSet& assets, const PageOrigin& origin, std::string_view uri) {
  PageResponse response;
  if (!origin.contains(uri)) return response;
  if (std::optional<core::Asset> asset = assets.find(uri.substr(origin.base.size()))) {
    response.status = 200;
    response.reason = "OK";
    response.contentType = asset->mimeType;
    response.body = asset->bytes;
  }
  return response;
}

}  // namespace pocorin::host
