#include "companion/frames.hpp"

#include <algorithm>
#include <array>

namespace orvela::companion {

namespace {

constexpr std::array<std::string_view, 7> kActions = {"nextPart",    "previousPart", "nextItem",        "previousItem",
                                                      "toggleBlack", "toggleBlank",  "toggleLyricsOnly"};
constexpr std::array<std::string_view, 3> kPublished = {"state", "item", "context"};

}  // namespace

std::optional<std::string> press_action(std::string_view frame, Role role) {
  if (role != Role::control || frame.size() > kMaxDeviceFrame) return std::nullopt;
  const auto json = nlohmann::json::parse(frame, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto type = json.find("type");
  const auto action = json.find("action");
  if (type == json.end() || *type != "press" || action == json.end() || !action->is_string()) return std::nullopt;
  const auto name = action->get<std::string>();
  if (std::find(kActions.begin(), kActions.end(), name) == kActions.end()) return std::nullopt;
  return name;
}

std::optional<std::string> published_kind(const nlohmann::json& message) {
  if (!message.is_object()) return std::nullopt;
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return std::nullopt;
  const auto name = type->get<std::string>();
  if (std::find(kPublished.begin(), kPublished.end(), name) == kPublished.end()) return std::nullopt;
  return name;
}

std::string device_frame(std::string_view kind, const nlohmann::json& message, std::int64_t host_time) {
  nlohmann::ordered_json frame;
  frame["type"] = kind;
  frame["hostTime"] = host_time;
  frame["message"] = message;
  return frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvela::companion
