#include "companion/address.hpp"

#include <algorithm>
#include <charconv>

#include <arpa/inet.h>

namespace orvela::companion {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool is_mapped_v4(const IpAddress& a) {
  return a.v6 && std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), a.bytes.begin());
}

Reach reach_v4(std::uint8_t a, std::uint8_t b) {
  if (a == 127) return Reach::loopback;
  if (a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168)) return Reach::private_range;
  if (a == 169 && b == 254) return Reach::link_local;
  return Reach::outside;
}

}  // namespace

std::optional<IpAddress> parse_ip(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // A zone ("%wlan0") names the interface, not the address.
  if (const auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
  if (text.empty() || text.size() > 45) return std::nullopt;
  const std::string copy(text);
  IpAddress out;
  if (inet_pton(AF_INET, copy.c_str(), out.bytes.data()) == 1) return out;
  out.v6 = true;
  if (inet_pton(AF_INET6, copy.c_str(), out.bytes.data()) == 1) return out;
  return std::nullopt;
}

std::string to_string(const IpAddress& address) {
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), buffer.data(), buffer.size());
  return buffer.data();
}

IpAddress canonical(const IpAddress& address) {
  if (!is_mapped_v4(address)) return address;
  IpAddress v4;
  std::copy(address.bytes.begin() + 12, address.bytes.end(), v4.bytes.begin());
  return v4;
}

Reach reach_of(const IpAddress& address) {
  const auto& b = address.bytes;
  if (!address.v6) return reach_v4(b[0], b[1]);
  if (is_mapped_v4(address)) return reach_v4(b[12], b[13]);
  const bool loopback = std::all_of(b.begin(), b.end() - 1, [](std::uint8_t x) { return x == 0; }) && b[15] == 1;
  if (loopback) return Reach::loopback;
  if ((b[0] & 0xfe) == 0xfc) return Reach::private_range;
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return Reach::link_local;
  return Reach::outside;
}

bool host_is_ours(std::string_view host, std::uint16_t port) {
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || colon + 1 >= host.size()) return false;
  const std::string_view name = host.substr(0, colon);
  const std::string_view port_text = host.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || value != port) return false;
  if (name == "localhost") return true;
  // An IPv6 literal must be bracketed; an IPv4 one must not be.
  const bool bracketed = name.size() >= 2 && name.front() == '[' && name.back() == ']';
  const auto address = parse_ip(name);
  return address && address->v6 == bracketed && name.find('%') == std::string_view::npos;
}

bool origin_is_ours(std::string_view origin, std::string_view host, std::uint16_t port) {
  constexpr std::string_view scheme = "http://";
  return host_is_ours(host, port) && origin.size() == scheme.size() + host.size() && origin.starts_with(scheme) &&
         origin.substr(scheme.size()) == host;
}

}  // namespace orvela::companion
