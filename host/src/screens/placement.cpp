/*
 * Picks a monitor for the projection and describes the result as JSON. Monitors are handled by
 * index into the given list, but remembered by connector name, because an index may point
 * elsewhere once the list changes. The functions keep no state; callers pass in the current list
 * each time.
 */
#include "screens/placement.hpp"

#include <algorithm>

namespace orvela::screens {

std::optional<std::size_t> find_connector(const std::vector<Monitor>& monitors, std::string_view connector) {
  // An empty connector means no choice, so it must not match a monitor whose own connector is
  // empty.
  if (connector.empty()) return std::nullopt;
  const auto it = std::ranges::find(monitors, connector, &Monitor::connector);
  if (it == monitors.end()) return std::nullopt;
  return static_cast<std::size_t>(it - monitors.begin());
}

std::optional<std::size_t> choose_monitor(const std::vector<Monitor>& monitors, std::string_view wanted,
                                          std::optional<std::size_t> operator_monitor) {
  if (monitors.size() < 2) return std::nullopt;
  // An explicit choice wins even if it is the operator's own monitor; a disconnected one falls
  // through to the default.
  if (auto chosen = find_connector(monitors, wanted)) return chosen;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // With the operator on 0 and no choice made, this gives 1. If the operator's monitor is
    // unknown, no index equals the empty optional and the result is 0.
    if (i != operator_monitor) return i;
  }
  return std::nullopt;
}

Replacement replace_after_change(const std::vector<Monitor>& monitors, std::string_view placed_on,
                                 std::string_view wanted, std::optional<std::size_t> operator_monitor) {
  // An ordinary window has an empty `placed_on` and is never closed by this rule, only placed
  // again.
  if (!placed_on.empty() && !find_connector(monitors, placed_on)) return {.close = true, .monitor = std::nullopt};
  return {.monitor = choose_monitor(monitors, wanted, operator_monitor)};
}

nlohmann::ordered_json to_json(const ProjectionState& state) {
  auto list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < state.monitors.size(); ++i) {
    const Monitor& m = state.monitors[i];
    // Numbers shown to the page start at 1, while operator_monitor is compared as a zero-based
    // index.
    list.push_back({{"number", i + 1},
                    {"connector", m.connector},
                    {"model", m.model},
                    {"width", m.width},
                    {"height", m.height},
                    {"operator", state.operator_monitor == i}});
  }
  return {{"open", state.open}, {"monitor", state.placed_on}, {"chosen", state.wanted}, {"monitors", std::move(list)}};
}

}  // namespace orvela::screens
