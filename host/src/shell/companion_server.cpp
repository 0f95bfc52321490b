// The companion's libsoup server: every request judged by companion::judge before anything is
// served, the companion's pages from the embedded UI, and the WebSockets of pairing phones and
// paired devices.
#include <array>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include "bridge/contract.hpp"
#include "companion/address.hpp"
#include "companion/frames.hpp"
#include "companion/gate.hpp"
#include "config/shell_config.hpp"
#include "shell/companion.hpp"

namespace orvela::shell {

namespace {

// A phone that stops answering is noticed within this many seconds.
constexpr guint kKeepaliveSeconds = 15;

std::string header(SoupServerMessage* msg, const char* name) {
  const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  return value ? value : "";
}

// The peer's address in one form (IPv4 carried in IPv6 as plain IPv4): the key of its refusals.
std::string peer(SoupServerMessage* msg) {
  const char* host = soup_server_message_get_remote_host(msg);
  const auto ip = companion::parse_ip(host ? host : "");
  return ip ? companion::to_string(companion::canonical(*ip)) : "";
}

std::string query_param(SoupServerMessage* msg, const char* name) {
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  if (!query) return "";
  GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
  if (!params) return "";
  const auto* value = static_cast<const char*>(g_hash_table_lookup(params, name));
  std::string out = value ? value : "";
  g_hash_table_unref(params);
  return out;
}

bool is_upgrade(SoupServerMessage* msg) {
  const std::string upgrade = header(msg, "Upgrade");
  return g_ascii_strcasecmp(upgrade.c_str(), "websocket") == 0;
}

void answer(SoupServerMessage* msg, int status, const char* type = "text/plain; charset=utf-8",
            std::string_view body = {}) {
  soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

}  // namespace

std::expected<void, std::string> Companion::listen(std::uint16_t port) {
  GObjectPtr<SoupServer> server(soup_server_new("server-header", nullptr, nullptr));
  soup_server_add_handler(
      server.get(), nullptr,
      [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
        static_cast<Companion*>(self)->serve(msg);
      },
      this, nullptr);
  const std::array<const char*, 2> paths = {companion::kLivePath.data(), companion::kPairPath.data()};
  std::array<char*, 2> protocols = {const_cast<char*>(companion::kProtocol.data()), nullptr};
  for (const char* path : paths) {
    soup_server_add_handler(
        server.get(), path,
        [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
          static_cast<Companion*>(self)->serve(msg);
        },
        this, nullptr);
    soup_server_add_websocket_handler(
        server.get(), path, nullptr, path == paths[1] ? nullptr : protocols.data(),
        [](SoupServer*, SoupServerMessage* msg, const char* p, SoupWebsocketConnection* socket, gpointer self) {
          static_cast<Companion*>(self)->open_socket(msg, socket, std::string_view(p) == companion::kPairPath);
        },
        this, nullptr);
  }
  GError* raw = nullptr;
  if (!soup_server_listen_all(server.get(), port, static_cast<SoupServerListenOptions>(0), &raw)) {
    const GErrorPtr error(raw);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)) {
      return std::unexpected("El puerto " + std::to_string(port) + " está ocupado por otro programa.");
    }
    return std::unexpected("No se pudo abrir el puerto " + std::to_string(port) + ": " + error.get()->message);
  }
  server_ = std::move(server);
  return {};
}

void Companion::stop_listening() {
  if (!server_) return;
  soup_server_disconnect(server_.get());
  server_.reset();
  std::vector<std::uint64_t> open;
  open.reserve(connections_.size());
  for (const auto& [id, c] : connections_) open.push_back(id);
  for (const auto id : open) close_connection(id, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, "apagado");
  while (!book_.pending().empty()) book_.drop(std::string(book_.pending().front().id));
}

void Companion::serve(SoupServerMessage* msg) {
  const std::string address = peer(msg);
  const char* path = g_uri_get_path(soup_server_message_get_uri(msg));
  const std::string host = header(msg, "Host");
  const std::string origin = header(msg, "Origin");
  const std::string protocols = header(msg, "Sec-WebSocket-Protocol");
  const std::string authorization = header(msg, "Authorization");
  const companion::Request request{
      address,      soup_server_message_get_method(msg), path ? path : "", host, origin, protocols, is_upgrade(msg),
      authorization};
  const auto verdict = companion::judge(request, port_, book_, limiter_, companion::RefusalLimiter::Clock::now());
  switch (verdict.route) {
    case companion::Route::refused:
      if (verdict.counts) refusal(address);
      answer(msg, verdict.status);
      return;
    case companion::Route::home:
      answer(msg, 302);
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location",
                                   companion::kHomePage.data());
      return;
    case companion::Route::check: answer(msg, verdict.status); return;
    case companion::Route::pair:
    case companion::Route::live: return;  // the WebSocket handshake goes on
    case companion::Route::asset: break;
  }
  const SchemeResponse file = context_.serve_ui(std::string(kAppOrigin) + verdict.asset);
  if (file.status != 200) {
    answer(msg, 404);
    return;
  }
  const auto bytes = file.bytes();
  answer(msg, 200, file.content_type.c_str(),
         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The build's files carry their hash in their name: they never change.
  if (verdict.asset.starts_with("/_nuxt/")) {
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control",
                                 "public, max-age=31536000, immutable");
  }
}

void Companion::open_socket(SoupServerMessage* msg, SoupWebsocketConnection* socket, bool pairing) {
  const std::uint64_t id = next_connection_++;
  Connection c{retain(socket), peer(msg), {}, pairing};
  soup_websocket_connection_set_keepalive_interval(socket, kKeepaliveSeconds);
  // Small frames go out at once: waiting to fill a packet held a state up to 40 ms behind the
  // one before it (Nagle's algorithm against the phone's delayed acknowledgement).
  if (GSocket* tcp = soup_server_message_get_socket(msg))
    g_socket_set_option(tcp, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);
  soup_websocket_connection_set_max_incoming_payload_size(socket, companion::kMaxDeviceFrame * 4);
  g_signal_connect(socket, "message", G_CALLBACK(+[](SoupWebsocketConnection* s, gint, GBytes* message, gpointer self) {
                     static_cast<Companion*>(self)->received(s, message);
                   }),
                   this);
  g_signal_connect(
      socket, "closed",
      G_CALLBACK(+[](SoupWebsocketConnection* s, gpointer self) { static_cast<Companion*>(self)->closed(s); }), this);
  if (!pairing) {
    const std::string protocols = header(msg, "Sec-WebSocket-Protocol");
    const companion::Device* device = book_.authenticate(companion::offered_token(protocols));
    if (!device) {  // removed between the check and the handshake
      connections_.emplace(id, std::move(c));
      close_connection(id, 4001, "quitado");
      return;
    }
    c.device = device->id;
  }
  connections_.emplace(id, std::move(c));
  if (pairing) {
    pairing_opened(id, msg);
  } else {
    live_opened(id);
  }
}

void Companion::pairing_opened(std::uint64_t id, SoupServerMessage* msg) {
  const auto wanted = companion::role_from(query_param(msg, "rol")).value_or(companion::Role::control);
  auto request = book_.request(query_param(msg, "nombre"), wanted, connections_.at(id).address, id);
  if (!request) {
    send(id, nlohmann::ordered_json{{"type", "refused"}, {"reason", request.error()}}.dump());
    refusal(connections_.at(id).address);
    close_connection(id, SOUP_WEBSOCKET_CLOSE_NORMAL, "rechazado");
    return;
  }
  send(id, nlohmann::ordered_json{{"type", "code"}, {"code", request->code}}.dump());
  changed();
}

void Companion::live_opened(std::uint64_t id) {
  const auto& c = connections_.at(id);
  const companion::Device* device = book_.find(c.device);
  book_.seen(c.device, g_get_real_time() / 1000);
  limiter_.forgive(c.address);
  send(id, nlohmann::ordered_json{{"type", "hello"},
                                  {"hostTime", g_get_real_time() / 1000},
                                  {"device", {{"name", device->name}, {"role", companion::role_name(device->role)}}}}
               .dump());
  for (const auto& [kind, message] : last_) send(id, companion::device_frame(kind, message, g_get_real_time() / 1000));
  changed();
}

void Companion::received(SoupWebsocketConnection* socket, GBytes* message) {
  const auto id = connection_of(socket);
  if (!id) return;
  const auto& c = connections_.at(*id);
  const companion::Device* device = book_.find(c.device);
  if (!device) return;  // a pairing phone has nothing to say
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(message, &size));
  book_.seen(device->id, g_get_real_time() / 1000);
  if (auto action = companion::press_action(std::string_view(data, size), device->role)) {
    (void)app_.emit(contract::kCompanionPressEvent,
                    nlohmann::ordered_json{{"action", *action}, {"device", device->id}, {"name", device->name}});
  }
}

void Companion::closed(SoupWebsocketConnection* socket) {
  const auto id = connection_of(socket);
  if (!id) return;
  const Connection c = std::move(connections_.at(*id));
  connections_.erase(*id);
  if (c.pairing) {
    if (book_.drop_connection(*id)) changed();
    return;
  }
  if (book_.find(c.device)) {
    book_.seen(c.device, g_get_real_time() / 1000);
    save();
  }
  changed();
}

void Companion::send(std::uint64_t id, const std::string& text) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  SoupWebsocketConnection* socket = it->second.socket.get();
  if (soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_send_text(socket, text.c_str());
  }
}

void Companion::close_connection(std::uint64_t id, gushort code, const char* reason) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  SoupWebsocketConnection* socket = it->second.socket.get();
  if (soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_OPEN) {
    soup_websocket_connection_close(socket, code, reason);
  }
}

void Companion::refusal(const std::string& address) {
  if (!address.empty()) limiter_.refused(address, companion::RefusalLimiter::Clock::now());
}

std::optional<std::uint64_t> Companion::connection_of(SoupWebsocketConnection* socket) const {
  for (const auto& [id, c] : connections_) {
    if (c.socket.get() == socket) return id;
  }
  return std::nullopt;
}

}  // namespace orvela::shell
