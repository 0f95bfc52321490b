#pragma once
// The one rule every request to the companion server goes through, before anything is served:
// the peer's address range, its silence after refusals, the path, and for the live connections
// the Host and Origin headers and the device's token.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion/devices.hpp"
#include "companion/limiter.hpp"

namespace orvela::companion {

inline constexpr std::string_view kLivePath = "/ws";
inline constexpr std::string_view kPairPath = "/ws/emparejar";
inline constexpr std::string_view kHomePage = "/remoto";
// The WebSocket subprotocol of the live connection; the token rides beside it as "token.<token>".
inline constexpr std::string_view kProtocol = "orvela";
inline constexpr std::string_view kTokenProtocolPrefix = "token.";

// The UI file a path may be answered with, or nullopt: the companion's own pages and the
// build's scripts, styles, fonts and icons. The words reach the devices in the operator's
// messages; nothing else of the UI (not even the catalogue), and nothing on disk, is served.
std::optional<std::string> companion_asset(std::string_view path);

// The token offered in a Sec-WebSocket-Protocol list ("orvela, token.abc"), or "".
std::string_view offered_token(std::string_view protocols);

struct Request {
  std::string_view remote;  // the peer's address
  std::string_view method;
  std::string_view path;
  std::string_view host;                // Host header
  std::string_view origin;              // Origin header, "" when absent
  std::string_view protocols;           // Sec-WebSocket-Protocol, "" when absent
  bool upgrade = false;                 // asks for a WebSocket
  std::string_view authorization = {};  // "Bearer <token>", for asking whether a token still holds
};

enum class Route {
  refused,  // answer `status` and nothing else
  home,     // redirect to the remote page
  asset,    // serve `asset`
  pair,     // a pairing WebSocket
  live,     // a device's live WebSocket, as `device`
  check,    // the token still holds: answer `status` (204) with no body
};

struct Verdict {
  Route route = Route::refused;
  int status = 0;
  bool counts = false;  // a refusal counted against the address
  std::string asset;
  const Device* device = nullptr;
};

Verdict judge(const Request& request, std::uint16_t port, const DeviceBook& book, const RefusalLimiter& limiter,
              RefusalLimiter::Clock::time_point now);

}  // namespace orvela::companion
