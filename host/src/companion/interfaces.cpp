#include "companion/interfaces.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "base/handle.hpp"

namespace orvela::companion {

namespace {

void free_addrs(ifaddrs* list) { freeifaddrs(list); }
using IfaddrsPtr = Handle<ifaddrs*, free_addrs>;

bool virtual_bridge(std::string_view name) {
  constexpr std::array<std::string_view, 6> prefixes = {"docker", "br-", "virbr", "veth", "vmnet", "lxc"};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

// Binds the port on the wildcard address of one family: true when nothing holds it.
bool can_bind(int family, std::uint16_t port) {
  const Fd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return family == AF_INET6;  // no IPv6 on this machine: only IPv4 matters
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(port);
  a.sin6_addr = in6addr_any;
  return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

std::vector<InterfaceAddress> interface_addresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return out;
  const IfaddrsPtr list(raw);
  for (const ifaddrs* it = list.get(); it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) continue;
    InterfaceAddress entry{it->ifa_name ? it->ifa_name : "", {}};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    std::memcpy(entry.address.bytes.data(), &sin->sin_addr, 4);
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<std::string> reachable_addresses(const std::vector<InterfaceAddress>& found) {
  std::vector<std::pair<int, const InterfaceAddress*>> ranked;
  for (const auto& entry : found) {
    const Reach reach = reach_of(entry.address);
    if (reach == Reach::loopback || reach == Reach::outside) continue;
    const int rank = (virtual_bridge(entry.interface) ? 2 : 0) + (reach == Reach::link_local ? 1 : 0);
    ranked.emplace_back(rank, &entry);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& [rank, entry] : ranked) {
    auto text = to_string(entry->address);
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

std::optional<std::uint16_t> first_free_port(std::uint16_t from, int tries) {
  for (int i = 0; i < tries && from + i <= 65535; ++i) {
    const auto port = static_cast<std::uint16_t>(from + i);
    if (can_bind(AF_INET, port) && can_bind(AF_INET6, port)) return port;
  }
  return std::nullopt;
}

}  // namespace orvela::companion
