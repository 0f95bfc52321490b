/*
 * Parses the build's version string into three numbers and pairs it with the product name. Parsing
 * is strict, so a malformed ORVELA_VERSION throws as soon as default_product_info is called.
 */
#include "config/product.hpp"

#include <array>
#include <charconv>
#include <stdexcept>

namespace orvela {

SemVer SemVer::parse(std::string_view text) {
  SemVer v;
  const std::array<std::uint64_t*, 3> parts = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    const auto [next, ec] = std::from_chars(p, end, *parts[i]);
    // Signs, blanks and numbers too large for 64 bits all fail here.
    if (ec != std::errc{} || next == p) throw std::invalid_argument("bad version: " + std::string(text));
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') throw std::invalid_argument("bad version: " + std::string(text));
      ++p;
    }
  }
  if (p != end) throw std::invalid_argument("bad version: " + std::string(text));
  return v;
}

ProductInfo default_product_info() { return {"Orvela Zorvana", SemVer::parse(ORVELA_VERSION)}; }

}  // namespace orvela
