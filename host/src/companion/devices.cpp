#include "companion/devices.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "companion/tokens.hpp"

namespace orvela::companion {

std::optional<Role> role_from(std::string_view name) {
  if (name == "control") return Role::control;
  if (name == "view") return Role::view;
  return std::nullopt;
}

std::string_view role_name(Role role) { return role == Role::control ? "control" : "view"; }

std::string clean_name(std::string_view raw) {
  // Control characters become spaces, runs of spaces one, then the ends are trimmed.
  std::string text;
  for (const unsigned char c : utf8_lossy(raw)) {
    const bool space = c < 0x20 || c == 0x7f || c == ' ';
    if (space) {
      if (!text.empty() && text.back() != ' ') text.push_back(' ');
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    // Never in the middle of a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    text.resize(cut);
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return text.empty() ? "Dispositivo" : text;
}

std::expected<Pairing, std::string> DeviceBook::request(std::string_view name, Role wanted, std::string address,
                                                        std::uint64_t connection) {
  std::erase_if(pending_, [&](const Pairing& p) { return p.address == address; });
  if (pending_.size() >= kMaxPending) return std::unexpected(std::string(kTooManyPending));
  Pairing p{new_id(), clean_name(name), pairing_code(), wanted, std::move(address), connection};
  pending_.push_back(p);
  return p;
}

const Pairing* DeviceBook::pairing(std::string_view id) const {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pairing& p) { return p.id == id; });
  return it == pending_.end() ? nullptr : &*it;
}

std::optional<Issued> DeviceBook::approve(std::string_view id, Role role, std::int64_t now) {
  auto request = drop(id);
  if (!request) return std::nullopt;
  auto issued = issue(request->name, role, now);
  if (!issued) return std::nullopt;
  return std::move(*issued);
}

std::optional<Pairing> DeviceBook::drop(std::string_view id) {
  const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pairing& p) { return p.id == id; });
  if (it == pending_.end()) return std::nullopt;
  Pairing p = std::move(*it);
  pending_.erase(it);
  return p;
}

std::optional<Pairing> DeviceBook::drop_connection(std::uint64_t connection) {
  const auto it =
      std::find_if(pending_.begin(), pending_.end(), [&](const Pairing& p) { return p.connection == connection; });
  if (it == pending_.end()) return std::nullopt;
  return drop(std::string(it->id));
}

std::expected<Issued, std::string> DeviceBook::add(std::string_view name, Role role, std::int64_t now) {
  return issue(clean_name(name), role, now);
}

std::expected<Issued, std::string> DeviceBook::issue(std::string name, Role role, std::int64_t now) {
  if (devices_.size() >= kMaxDevices) return std::unexpected(std::string(kTooManyDevices));
  Issued out{Device{new_id(), std::move(name), role, {}, now, now}, new_token()};
  out.device.digest = token_digest(out.token);
  devices_.push_back(out.device);
  return out;
}

const Device* DeviceBook::authenticate(std::string_view token) const {
  if (token.empty()) return nullptr;
  const std::string digest = token_digest(token);
  const Device* found = nullptr;
  // Every digest is compared, so the time says nothing about which one matched.
  for (const Device& d : devices_) {
    if (same_digest(d.digest, digest)) found = &d;
  }
  return found;
}

const Device* DeviceBook::find(std::string_view id) const {
  const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.id == id; });
  return it == devices_.end() ? nullptr : &*it;
}

bool DeviceBook::remove(std::string_view id) {
  return std::erase_if(devices_, [&](const Device& d) { return d.id == id; }) > 0;
}

void DeviceBook::seen(std::string_view id, std::int64_t now) {
  for (Device& d : devices_) {
    if (d.id == id) d.last_seen = std::max(d.last_seen, now);
  }
}

nlohmann::ordered_json DeviceBook::save() const {
  auto list = nlohmann::ordered_json::array();
  for (const Device& d : devices_) {
    list.push_back({{"id", d.id},
                    {"name", d.name},
                    {"role", role_name(d.role)},
                    {"digest", d.digest},
                    {"pairedAt", d.paired_at},
                    {"lastSeen", d.last_seen}});
  }
  return list;
}

void DeviceBook::load(const nlohmann::json& saved) {
  devices_.clear();
  if (!saved.is_array()) return;
  for (const auto& item : saved) {
    // A damaged entry is left out; the others still hold.
    if (!item.is_object() || devices_.size() >= kMaxDevices) continue;
    const auto text = [&](const char* key) {
      const auto it = item.find(key);
      return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [&](const char* key) {
      const auto it = item.find(key);
      return it != item.end() && it->is_number_integer() ? it->get<std::int64_t>() : std::int64_t{0};
    };
    const auto role = role_from(text("role"));
    const std::string digest = text("digest");
    const bool hex_digest = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
                              return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                            });
    if (text("id").empty() || !role || !hex_digest) continue;
    devices_.push_back(
        Device{text("id"), clean_name(text("name")), *role, digest, number("pairedAt"), number("lastSeen")});
  }
}

}  // namespace orvela::companion
