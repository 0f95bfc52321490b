#pragma once
// How a request address on the app scheme becomes a stored file and an answer.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_store.hpp"

namespace orvela::assets {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

struct Resolution {
  bool found = false;
  std::string key;    // winning key, when found
  Bytes body;         // its bytes (HTML repaired to valid UTF-8)
  std::string path;   // the cleaned request path: decides the content type; named when not found
};

std::string percent_decode(std::string_view text);
Resolution resolveAsset(const AssetStore& store, std::string_view request_path);
std::string contentTypeFor(std::span<const std::uint8_t> bytes, std::string_view path);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;
};

// The whole answer for one request URL ("app://localhost/online/12?x" and the like).
AssetResponse serve_asset(const AssetStore& store, std::string_view url);

}  // namespace orvela::assets
