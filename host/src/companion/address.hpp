#pragma once
// Who may talk to the companion server: addresses on the church's own network (private and
// link-local ranges, and this machine), and Host and Origin headers that name us by address.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvela::companion {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
};

// "10.0.0.7", "fe80::1%wlan0", "[::1]", "::ffff:192.168.1.4"; nullopt for anything else.
std::optional<IpAddress> parse_ip(std::string_view text);
std::string to_string(const IpAddress& address);
// IPv4 carried in IPv6 (::ffff:a.b.c.d) as plain IPv4: one peer, one form.
IpAddress canonical(const IpAddress& address);

enum class Reach {
  loopback,       // 127.0.0.0/8, ::1
  private_range,  // 10/8, 172.16/12, 192.168/16, fc00::/7
  link_local,     // 169.254/16, fe80::/10
  outside,        // everything else, public or reserved
};

// IPv4 carried in IPv6 (::ffff:a.b.c.d) counts as the IPv4 address it carries.
Reach reach_of(const IpAddress& address);
inline bool on_local_network(const IpAddress& address) { return reach_of(address) != Reach::outside; }

// A Host header naming this server: an address literal or "localhost", with our port.
// Names that resolve elsewhere (a page's own domain pointed at us) are not ours.
bool host_is_ours(std::string_view host, std::uint16_t port);

// A browser's WebSocket Origin from one of our own pages: "http://" + the request's Host.
bool origin_is_ours(std::string_view origin, std::string_view host, std::uint16_t port);

}  // namespace orvela::companion
