#pragma once
// What travels on a device's live connection. The device sends presses (a control device only)
// and nothing else is taken from it; the host sends the state the operator's page publishes,
// stamped with the host's clock so the device can run the track's clock in step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "companion/devices.hpp"

namespace orvela::companion {

// Frames from a device larger than this are not read.
inline constexpr std::size_t kMaxDeviceFrame = 1024;
// What the operator's page may publish in one message (an item with its word timings).
inline constexpr std::size_t kMaxPublished = std::size_t{1024} * 1024;

// The press a device's frame asks for, when it is one a device of `role` may make:
// {"type":"press","action":"nextPart"}. Every other frame is ignored.
std::optional<std::string> press_action(std::string_view frame, Role role);

// The kind of message the operator's page published ("state", "item", "context"), or nullopt when it
// is not one the devices are sent.
std::optional<std::string> published_kind(const nlohmann::json& message);

// A frame for the devices: {"type": kind, "hostTime": ms, "message": …}.
std::string device_frame(std::string_view kind, const nlohmann::json& message, std::int64_t host_time);

}  // namespace orvela::companion
