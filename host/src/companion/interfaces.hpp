#pragma once
// The addresses this machine can be reached by on the church's network, for the address and QR
// code on the operator's screen, and a free port to offer when the chosen one is taken.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "companion/address.hpp"

namespace orvela::companion {

struct InterfaceAddress {
  std::string interface;  // "wlan0"
  IpAddress address;
};

// IPv4 addresses of the interfaces that are up (getifaddrs).
std::vector<InterfaceAddress> interface_addresses();

// What a phone can type or scan, best first: private IPv4 before link-local, loopback and public
// ones left out, the virtual bridges of containers and VMs last.
std::vector<std::string> reachable_addresses(const std::vector<InterfaceAddress>& found);

// The first port from `from` on (at most `tries` of them) that nothing listens on, for IPv4 and
// IPv6 alike.
std::optional<std::uint16_t> first_free_port(std::uint16_t from, int tries = 50);

}  // namespace orvela::companion
