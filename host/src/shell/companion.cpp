#include "shell/companion.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "bridge/contract.hpp"
#include "companion/frames.hpp"
#include "companion/interfaces.hpp"
#include "platform/saved_file.hpp"

namespace orvela::shell {

namespace {

constexpr const char* kSavedName = "companion.json";
constexpr std::string_view kBroadcastName = "Transmisión";

std::int64_t now_ms() { return g_get_real_time() / 1000; }

}  // namespace

Companion::Companion(const AppContext& context, AppHandle& app) : context_(context), app_(app) { load(); }

Companion::~Companion() { stop_listening(); }

void Companion::register_commands(bridge::CommandTable& commands) {
  using bridge::RunsOn;
  using Result = std::expected<nlohmann::ordered_json, std::string>;
  namespace c = contract;
  commands.add<>(std::string(c::get_companion::name), RunsOn::main_thread, c::get_companion::keys,
                 [this]() -> Result { return state(); });
  commands.add<int>(std::string(c::enable_companion::name), RunsOn::main_thread, c::enable_companion::keys,
                    [this](int port) -> Result { return enable(port); });
  commands.add<>(std::string(c::disable_companion::name), RunsOn::main_thread, c::disable_companion::keys,
                 [this]() -> Result { return disable(); });
  commands.add<std::string, std::string>(
      std::string(c::allow_companion_device::name), RunsOn::main_thread, c::allow_companion_device::keys,
      [this](const std::string& request, const std::string& role) -> Result { return allow(request, role); });
  commands.add<std::string>(std::string(c::refuse_companion_device::name), RunsOn::main_thread,
                            c::refuse_companion_device::keys,
                            [this](const std::string& request) -> Result { return refuse(request); });
  commands.add<std::string>(std::string(c::remove_companion_device::name), RunsOn::main_thread,
                            c::remove_companion_device::keys,
                            [this](const std::string& device) -> Result { return remove(device); });
  commands.add<>(std::string(c::add_broadcast_device::name), RunsOn::main_thread, c::add_broadcast_device::keys,
                 [this]() -> Result { return add_broadcast(); });
  commands.add<nlohmann::json>(std::string(c::publish_companion::name), RunsOn::main_thread, c::publish_companion::keys,
                               [this](const nlohmann::json& message) -> Result {
                                 publish(message);
                                 return nlohmann::ordered_json(nullptr);
                               });
}

nlohmann::ordered_json Companion::state() const {
  nlohmann::ordered_json s;
  s["enabled"] = static_cast<bool>(server_);
  s["port"] = port_;
  s["addresses"] =
      server_ ? companion::reachable_addresses(companion::interface_addresses()) : std::vector<std::string>{};
  s["error"] = error_;
  s["offerPort"] = offer_ ? nlohmann::ordered_json(*offer_) : nlohmann::ordered_json(nullptr);
  auto pending = nlohmann::ordered_json::array();
  for (const auto& p : book_.pending()) {
    pending.push_back({{"id", p.id}, {"name", p.name}, {"code", p.code}, {"role", companion::role_name(p.wanted)}});
  }
  s["pending"] = std::move(pending);
  auto devices = nlohmann::ordered_json::array();
  for (const auto& d : book_.devices()) {
    bool connected = false;
    for (const auto& [id, c] : connections_) connected = connected || c.device == d.id;
    devices.push_back({{"id", d.id},
                       {"name", d.name},
                       {"role", companion::role_name(d.role)},
                       {"lastSeen", d.last_seen},
                       {"connected", connected}});
  }
  s["devices"] = std::move(devices);
  return s;
}

nlohmann::ordered_json Companion::enable(int port) {
  error_.clear();
  offer_.reset();
  if (port < 1024 || port > 65535) {
    error_ = "Elija un puerto entre 1024 y 65535.";
  } else if (server_ && port == port_) {
    // Already listening there.
  } else {
    stop_listening();
    if (auto listening = listen(static_cast<std::uint16_t>(port)); listening) {
      port_ = static_cast<std::uint16_t>(port);
      save();
    } else {
      error_ = listening.error();
      offer_ = companion::first_free_port(static_cast<std::uint16_t>(port == 65535 ? 1024 : port + 1));
    }
  }
  changed();
  return state();
}

nlohmann::ordered_json Companion::disable() {
  stop_listening();
  error_.clear();
  offer_.reset();
  changed();
  return state();
}

std::expected<nlohmann::ordered_json, std::string> Companion::allow(const std::string& request,
                                                                    const std::string& role_text) {
  const auto role = companion::role_from(role_text);
  if (!role) return std::unexpected("Rol desconocido: " + role_text);
  const companion::Pairing* waiting = book_.pairing(request);
  if (!waiting) return std::unexpected(std::string("La solicitud ya no está pendiente."));
  const auto connection = waiting->connection;
  const std::string address = waiting->address;
  auto issued = book_.approve(request, *role, now_ms());
  if (!issued) return std::unexpected(std::string(companion::kTooManyDevices));
  limiter_.forgive(address);
  const nlohmann::ordered_json paired = {{"type", "paired"},
                                         {"token", issued->token},
                                         {"device",
                                          {{"id", issued->device.id},
                                           {"name", issued->device.name},
                                           {"role", companion::role_name(issued->device.role)}}}};
  send(connection, paired.dump());
  close_connection(connection, SOUP_WEBSOCKET_CLOSE_NORMAL, "emparejado");
  save();
  changed();
  return state();
}

nlohmann::ordered_json Companion::refuse(const std::string& request) {
  if (auto dropped = book_.drop(request)) {
    send(dropped->connection, R"({"type":"refused"})");
    close_connection(dropped->connection, SOUP_WEBSOCKET_CLOSE_NORMAL, "rechazado");
    refusal(dropped->address);
    changed();
  }
  return state();
}

nlohmann::ordered_json Companion::remove(const std::string& device) {
  if (book_.remove(device)) {
    // Its open connections close now; its token opens nothing from here on.
    std::vector<std::uint64_t> open;
    for (const auto& [id, c] : connections_) {
      if (c.device == device) open.push_back(id);
    }
    for (const auto id : open) close_connection(id, 4001, "quitado");
    save();
    changed();
  }
  return state();
}

std::expected<nlohmann::ordered_json, std::string> Companion::add_broadcast() {
  auto issued = book_.add(kBroadcastName, companion::Role::view, now_ms());
  if (!issued) return std::unexpected(issued.error());
  save();
  changed();
  return nlohmann::ordered_json{{"deviceId", issued->device.id}, {"token", issued->token}};
}

void Companion::publish(const nlohmann::json& message) {
  const auto kind = companion::published_kind(message);
  if (!kind) return;
  last_[*kind] = message;
  if (!server_) return;
  const std::string frame = companion::device_frame(*kind, message, now_ms());
  if (frame.size() > companion::kMaxPublished) return;
  for (const auto& [id, c] : connections_) {
    if (!c.device.empty()) send(id, frame);
  }
}

void Companion::changed() { (void)app_.emit(contract::kCompanionEvent, state()); }

void Companion::load() {
  const auto dir = app_.app_data_dir();
  if (!dir) return;
  std::ifstream in(*dir / kSavedName);
  if (!in) return;
  const auto saved = nlohmann::json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
  if (!saved.is_object()) return;
  if (const auto port = saved.find("port"); port != saved.end() && port->is_number_integer()) {
    const auto value = port->get<std::int64_t>();
    if (value >= 1024 && value <= 65535) port_ = static_cast<std::uint16_t>(value);
  }
  if (const auto devices = saved.find("devices"); devices != saved.end()) book_.load(*devices);
}

void Companion::save() {
  const auto dir = app_.app_data_dir();
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  const nlohmann::ordered_json saved = {{"port", port_}, {"devices", book_.save()}};
  (void)write_text_file(*dir / kSavedName, saved.dump(2) + "\n");
}

}  // namespace orvela::shell
