#pragma once
// Host events for the page: which names are allowed, and the page listeners by name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvela::bridge {

// Event names: letters and digits of any script, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);
std::string invalid_event_name_text(std::string_view name);

// Page listeners by event name. Main thread only.
class EventHub {
 public:
  struct Listener {
    std::uint64_t id;
    std::uint64_t handler;  // the page's callback id
  };
  std::uint64_t listen(const std::string& event, std::uint64_t handler);
  void unlisten(const std::string& event, std::uint64_t id);
  void clear() { listeners_.clear(); }

  // The script that runs every listener of `event` in the page, or nothing when none listens.
  std::optional<std::string> delivery_script(const std::string& event, const nlohmann::ordered_json& payload) const;

 private:
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>> listeners_;
};

}  // namespace orvela::bridge
