/*
 * Checks event names and turns a host event into one line of script for the page. The hub keeps an
 * ordered list of listeners per event name, filled and emptied by listen and unlisten;
 * delivery_script reads that list and builds a call without running it. The hub doesn't check
 * names itself, so callers do that separately.
 */
#include "bridge/events.hpp"

#include <cctype>
#include <cwctype>

#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, <clocale> has neither

#include "base/text.hpp"
#include "bridge/contract.hpp"

namespace orvela::bridge {

using nlohmann::ordered_json;

bool is_valid_event_name(std::string_view name) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // The loop reads continuation bytes without a bounds check, so truncated sequences must be
  // rejected here first. An empty name skips the loop and is accepted.
  if (!is_valid_utf8(name)) return false;
  const std::string_view text = name;
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: for "é" (C3 A9) len is 2, C3 & 1F gives 3,
    // and (3 << 6) | 29 gives E9.
    char32_t cp = len == 1 ? b0 : b0 & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    if (cp == U'-' || cp == U'/' || cp == U':' || cp == U'_') continue;
    if (cp < 0x80) {
      // ASCII is settled here; other characters need the C.UTF-8 locale, and if that could not be
      // created they are refused.
      if (!std::isalnum(static_cast<int>(cp))) return false;
    } else if (!utf8 || !iswalnum_l(static_cast<wint_t>(cp), utf8)) {
      return false;
    }
  }
  return true;
}

std::string invalid_event_name_text(std::string_view name) {
  return "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name);
}

std::uint64_t EventHub::listen(const std::string& event, std::uint64_t handler) {
  // Ids keep rising across events and even after clear(), so an old id can't remove a newer
  // listener.
  const auto id = next_id_++;
  listeners_[event].push_back({id, handler});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint64_t id) {
  const auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  std::erase_if(it->second, [id](const Listener& l) { return l.id == id; });
  if (it->second.empty()) listeners_.erase(it);
}

std::optional<std::string> EventHub::delivery_script(const std::string& event, const ordered_json& payload) const {
  const auto it = listeners_.find(event);
  if (it == listeners_.end() || it->second.empty()) return std::nullopt;
  ordered_json targets = ordered_json::array();
  // Each target becomes a [handler, id] pair, in the order the listeners were added.
  for (const auto& l : it->second) targets.push_back({l.handler, l.id});
  // The name is quoted as JSON, and the `&&` makes the script do nothing on a page where the
  // bridge global is absent.
  const std::string bridge = "window[" + ordered_json(contract::kBridgeGlobal).dump() + "]";
  return bridge + "&&" + bridge + ".__deliver(" + targets.dump() + "," + ordered_json(event).dump() + "," +
         payload.dump() + ");";
}

}  // namespace orvela::bridge
