#include "companion/gate.hpp"

#include <algorithm>
#include <array>

#include "companion/address.hpp"

namespace orvela::companion {

namespace {

constexpr std::array<std::string_view, 3> kPages = {"/remoto", "/escenario", "/superposicion"};
constexpr std::array<std::string_view, 4> kFiles = {"/favicon.ico", "/icon.svg", "/icon-32.png", "/icon-192.png"};

bool plain_segment(std::string_view s) {
  return !s.empty() && s.front() != '.' && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// Every segment plain: no "..", no hidden file, no encoded byte.
bool plain_path(std::string_view rest) {
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    if (!plain_segment(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

std::optional<std::string> companion_asset(std::string_view path) {
  for (const std::string_view page : kPages) {
    if (!path.starts_with(page)) continue;
    const auto rest = path.substr(page.size());
    if (rest.empty() || rest == "/" || rest == "/index.html") return std::string(page) + "/index.html";
    if (rest == "/_payload.json") return std::string(path);
  }
  if (path.starts_with("/_nuxt/") && plain_path(path.substr(7))) return std::string(path);
  if (std::find(kFiles.begin(), kFiles.end(), path) != kFiles.end()) return std::string(path);
  return std::nullopt;
}

std::string_view offered_token(std::string_view protocols) {
  while (!protocols.empty()) {
    const auto comma = protocols.find(',');
    std::string_view item = protocols.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.starts_with(kTokenProtocolPrefix)) return item.substr(kTokenProtocolPrefix.size());
    if (comma == std::string_view::npos) break;
    protocols.remove_prefix(comma + 1);
  }
  return {};
}

Verdict judge(const Request& request, std::uint16_t port, const DeviceBook& book, const RefusalLimiter& limiter,
              RefusalLimiter::Clock::time_point now) {
  const auto refuse = [](int status, bool counts) { return Verdict{Route::refused, status, counts, {}, nullptr}; };
  const auto peer = parse_ip(request.remote);
  if (!peer || !on_local_network(*peer)) return refuse(403, false);
  if (limiter.silenced(to_string(canonical(*peer)), now)) return refuse(429, false);

  const std::string_view path = request.path;
  if (path == kPairPath || path == kLivePath) {
    // Only our own pages, reached by our address, may open a connection: another site's page in
    // the phone's browser (or a name rebound to us) is turned away.
    if (!request.upgrade) {
      // A page whose connection failed asks whether its token still holds before pairing again.
      constexpr std::string_view bearer = "Bearer ";
      const bool asks = path == kLivePath && request.method == "GET" && request.authorization.starts_with(bearer);
      if (!asks) return refuse(400, false);
      const Device* device = book.authenticate(request.authorization.substr(bearer.size()));
      if (!device) return refuse(401, true);
      return Verdict{Route::check, 204, false, {}, device};
    }
    if (!origin_is_ours(request.origin, request.host, port)) return refuse(403, true);
    if (path == kPairPath) return Verdict{Route::pair, 0, false, {}, nullptr};
    const Device* device = book.authenticate(offered_token(request.protocols));
    if (!device) return refuse(401, true);
    return Verdict{Route::live, 0, false, {}, device};
  }
  if (request.method != "GET" && request.method != "HEAD") return refuse(405, false);
  if (path == "/") return Verdict{Route::home, 0, false, {}, nullptr};
  if (auto asset = companion_asset(path)) return Verdict{Route::asset, 0, false, std::move(*asset), nullptr};
  return refuse(404, false);
}

}  // namespace orvela::companion
