#pragma once
// What the program is: its name and version (the build passes the version on from package.json),
// and the application identifier that names its per-user folders.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvela {

inline constexpr std::string_view kAppIdentifier = ORVELA_APP_ID;

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  static SemVer parse(std::string_view text);  // "major.minor.patch"; throws on malformed text
};

struct ProductInfo {
  std::string name;  // also the window title
  SemVer version;
};

ProductInfo default_product_info();

}  // namespace orvela
