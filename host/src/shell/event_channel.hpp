#pragma once
// Host events to the page: the listeners the page registered (event:listen, event:unlisten) and
// delivery into the web view. Emitting is safe from any thread; delivery runs on the main thread.

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "bridge/commands.hpp"
#include "bridge/events.hpp"

namespace orvela::shell {

class EventChannel {
 public:
  // The view that receives events; a new document starts without listeners.
  void attach(WebKitWebView* view);

  // Any thread. Refuses a name outside the allowed characters.
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload);

  // event:listen, event:unlisten, event:emit and event:emit_to for the page.
  void register_operations(bridge::CommandTable& commands);

 private:
  void deliver(const std::string& event, const nlohmann::ordered_json& payload);

  WebKitWebView* view_ = nullptr;
  bridge::EventHub hub_;
};

}  // namespace orvela::shell
