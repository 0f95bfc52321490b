#pragma once
// The paired devices and the pairing requests waiting for the operator. A request is approved or
// refused on the operator's screen; approval makes a device with a role and a fresh token, which
// goes to that device once and is kept here only as its digest. Removing a device makes its token
// worthless at once; the server closes whatever connection it still has.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvela::companion {

enum class Role {
  control,  // steps parts and items, black, blank, lyrics only
  view,     // receives the state, sends nothing
};
std::optional<Role> role_from(std::string_view name);
std::string_view role_name(Role role);

struct Device {
  std::string id;
  std::string name;
  Role role = Role::view;
  std::string digest;          // of its token
  std::int64_t paired_at = 0;  // ms since the epoch
  std::int64_t last_seen = 0;
};

struct Pairing {
  std::string id;
  std::string name;
  std::string code;  // the four digits both screens show
  Role wanted = Role::control;
  std::string address;           // where the request came from
  std::uint64_t connection = 0;  // the server's handle of the waiting phone
};

struct Issued {
  Device device;
  std::string token;  // the only copy outside the device
};

inline constexpr std::size_t kMaxPending = 4;
inline constexpr std::size_t kMaxDevices = 64;
inline constexpr std::size_t kMaxNameBytes = 60;
inline constexpr std::string_view kTooManyPending = "Hay demasiadas solicitudes pendientes.";
inline constexpr std::string_view kTooManyDevices = "Hay demasiados dispositivos emparejados.";

// The name a device gives itself, trimmed and cut to a readable length; "Dispositivo" when empty.
std::string clean_name(std::string_view raw);

class DeviceBook {
 public:
  // A new request; one address has one request at a time (a new one replaces it). The refusal
  // text when too many are waiting.
  std::expected<Pairing, std::string> request(std::string_view name, Role wanted, std::string address,
                                              std::uint64_t connection);
  const Pairing* pairing(std::string_view id) const;
  // Approval: the request becomes a device with `role`; nullopt when it is no longer waiting.
  std::optional<Issued> approve(std::string_view id, Role role, std::int64_t now);
  // Refusal, or the phone gone: the request is dropped. What was dropped, if anything.
  std::optional<Pairing> drop(std::string_view id);
  std::optional<Pairing> drop_connection(std::uint64_t connection);

  // A device made by the operator (the broadcast address).
  std::expected<Issued, std::string> add(std::string_view name, Role role, std::int64_t now);

  // The device that holds this token, if any.
  const Device* authenticate(std::string_view token) const;
  const Device* find(std::string_view id) const;
  bool remove(std::string_view id);
  void seen(std::string_view id, std::int64_t now);

  const std::vector<Pairing>& pending() const { return pending_; }
  const std::vector<Device>& devices() const { return devices_; }

  // What is kept on disk: the devices with their digests, never a token.
  nlohmann::ordered_json save() const;
  void load(const nlohmann::json& saved);

 private:
  std::expected<Issued, std::string> issue(std::string name, Role role, std::int64_t now);

  std::vector<Pairing> pending_;
  std::vector<Device> devices_;
};

}  // namespace orvela::companion
