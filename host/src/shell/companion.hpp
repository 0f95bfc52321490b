#pragma once
// The network companion: phones, a stage display and a broadcast overlay on the church's network.
// Off until the operator turns it on; then a libsoup server serves the companion's own pages and
// one WebSocket per paired device, carrying the state the operator's page publishes and a control
// device's presses back to that page. The rules of who gets in are companion/ (no GTK); this
// class wires them to the server, the command table, the page's events and the saved devices.
// Everything here runs on the main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <libsoup/soup.h>

#include "bridge/commands.hpp"
#include "companion/devices.hpp"
#include "companion/limiter.hpp"
#include "runtime/app_context.hpp"
#include "runtime/app_handle.hpp"
#include "shell/glib_handles.hpp"

namespace orvela::shell {

inline constexpr std::uint16_t kCompanionDefaultPort = 8765;

class Companion {
 public:
  Companion(const AppContext& context, AppHandle& app);
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;
  ~Companion();

  // get_companion, enable_companion, disable_companion, allow_companion_device,
  // refuse_companion_device, remove_companion_device, add_broadcast_device, publish_companion.
  void register_commands(bridge::CommandTable& commands);

 private:
  struct Connection {
    GObjectPtr<SoupWebsocketConnection> socket;
    std::string address;
    std::string device;    // a live connection's device
    bool pairing = false;  // a phone waiting for the operator
  };

  // companion.cpp: state, commands, saved devices
  nlohmann::ordered_json state() const;
  nlohmann::ordered_json enable(int port);
  nlohmann::ordered_json disable();
  std::expected<nlohmann::ordered_json, std::string> allow(const std::string& request, const std::string& role);
  nlohmann::ordered_json refuse(const std::string& request);
  nlohmann::ordered_json remove(const std::string& device);
  std::expected<nlohmann::ordered_json, std::string> add_broadcast();
  void publish(const nlohmann::json& message);
  void changed();
  void load();
  void save();

  // companion_server.cpp: the server and its connections
  std::expected<void, std::string> listen(std::uint16_t port);
  void stop_listening();
  void serve(SoupServerMessage* msg);
  void open_socket(SoupServerMessage* msg, SoupWebsocketConnection* socket, bool pairing);
  void pairing_opened(std::uint64_t id, SoupServerMessage* msg);
  void live_opened(std::uint64_t id);
  void received(SoupWebsocketConnection* socket, GBytes* message);
  void closed(SoupWebsocketConnection* socket);
  void send(std::uint64_t id, const std::string& text);
  void close_connection(std::uint64_t id, gushort code, const char* reason);
  void refusal(const std::string& address);
  std::optional<std::uint64_t> connection_of(SoupWebsocketConnection* socket) const;

  const AppContext& context_;
  AppHandle& app_;
  companion::DeviceBook book_;
  companion::RefusalLimiter limiter_;
  GObjectPtr<SoupServer> server_;
  std::uint16_t port_ = kCompanionDefaultPort;
  std::string error_;
  std::optional<std::uint16_t> offer_;
  std::map<std::uint64_t, Connection> connections_;
  std::uint64_t next_connection_ = 1;
  std::map<std::string, nlohmann::json> last_;  // the last message of each kind, for newcomers
};

}  // namespace orvela::shell
