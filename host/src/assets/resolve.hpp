#pragma once
// How a request address on the app scheme becomes a stored file and an answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"
#include "base/scheme_response.hpp"
#include "config/shell_config.hpp"

namespace orvela::assets {

struct Resolution {
  bool found = false;
  std::string key;   // winning key, when found
  SharedBytes body;  // its bytes (HTML repaired to valid UTF-8), shared with the store's cache
  std::string path;  // the cleaned request path: decides the content type; named when not found
};

Resolution resolveAsset(const AssetStore& store, std::string_view request_path);
std::string contentTypeFor(std::span<const std::uint8_t> bytes, std::string_view path);

// The whole answer for one request URL ("app://localhost/online/12?x" and the like).
SchemeResponse serve_asset(const AssetStore& store, std::string_view url);

}  // namespace orvela::assets
