#pragma once
// Where the projection window goes, without GDK: the monitors as plain records, the rule that
// picks one, what to do when the set of monitors changes, and the state the page is told.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvela::screens {

struct Monitor {
  std::string connector;      // the output's name ("HDMI-1"); the key a choice is remembered by
  std::string model;          // what the display says it is; may be empty
  int x = 0, y = 0;           // logical position of its top-left corner
  int width = 0, height = 0;  // in device pixels
};

// The monitor that takes the projection full screen, or none for an ordinary window (one
// monitor only). `wanted` (a connector, "" for no choice) wins when it is connected; otherwise
// the first monitor that is not the operator's.
std::optional<std::size_t> choose_monitor(const std::vector<Monitor>& monitors, std::string_view wanted,
                                          std::optional<std::size_t> operator_monitor);

std::optional<std::size_t> find_connector(const std::vector<Monitor>& monitors, std::string_view connector);

// After monitors come, go or change: close when the monitor the window fills is gone; otherwise
// place it again by the same rule as when it opened.
struct Replacement {
  bool close = false;
  std::optional<std::size_t> monitor;
};
Replacement replace_after_change(const std::vector<Monitor>& monitors, std::string_view placed_on,
                                 std::string_view wanted, std::optional<std::size_t> operator_monitor);

struct ProjectionState {
  bool open = false;
  std::string placed_on;  // connector of the monitor the window fills; "" for an ordinary window
  std::string wanted;     // the operator's choice; "" for the default
  std::vector<Monitor> monitors;
  std::optional<std::size_t> operator_monitor;
};

// {open, monitor, chosen, monitors: [{number, connector, model, width, height, operator}]};
// monitors are numbered from 1 in GDK's order, as "Identificar pantallas" shows them.
nlohmann::ordered_json to_json(const ProjectionState& state);

}  // namespace orvela::screens
