#include "companion/tokens.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <stdexcept>

#include <glib.h>
#include <sys/random.h>

namespace orvela::companion {

namespace {

template <std::size_t N> std::array<std::uint8_t, N> random_bytes() {
  std::array<std::uint8_t, N> bytes{};
  std::size_t filled = 0;
  while (filled < N) {
    const ssize_t n = getrandom(bytes.data() + filled, N - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random source");
    filled += static_cast<std::size_t>(n);
  }
  return bytes;
}

constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kHex = "0123456789abcdef";

std::string base64url(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (const std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kBase64Url[(acc >> bits) & 0x3f]);
    }
  }
  if (bits > 0) out.push_back(kBase64Url[(acc << (6 - bits)) & 0x3f]);
  return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xf]);
  }
  return out;
}

}  // namespace

std::string new_token() { return base64url(random_bytes<32>()); }

std::string token_digest(std::string_view token) {
  gchar* digest =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(token.data()), token.size());
  std::string out(digest);
  g_free(digest);
  return out;
}

bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string pairing_code() {
  // Rejection sampling keeps the four digits uniform.
  for (;;) {
    const auto bytes = random_bytes<2>();
    const unsigned value = (unsigned{bytes[0]} << 8) | bytes[1];
    if (value >= 60000) continue;
    const std::string code = std::to_string(value % 10000);
    return std::string(4 - code.size(), '0') + code;
  }
}

std::string new_id() { return hex(random_bytes<8>()); }

}  // namespace orvela::companion
