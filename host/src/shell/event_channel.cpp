#include "shell/event_channel.hpp"

#include <memory>

#include "shell/main_thread.hpp"

namespace orvela::shell {

namespace {

std::uint64_t number_arg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

std::string text_arg(const nlohmann::json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const nlohmann::json& object_args(const bridge::Call& call) {
  static const nlohmann::json empty = nlohmann::json::object();
  return call.args.is_object() ? call.args : empty;
}

}  // namespace

void EventChannel::attach(WebKitWebView* view) {
  view_ = view;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<EventChannel*>(self)->hub_.clear();
                   }),
                   this);
}

std::expected<void, std::string> EventChannel::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  if (!bridge::is_valid_event_name(event)) return std::unexpected(bridge::invalid_event_name_text(event));
  // Copied here so that the payload cannot change after emission.
  auto name = std::string(event);
  auto copy = std::make_shared<nlohmann::ordered_json>(payload);
  post_to_main([this, name = std::move(name), copy] { deliver(name, *copy); });
  return {};
}

void EventChannel::deliver(const std::string& event, const nlohmann::ordered_json& payload) {
  if (view_ == nullptr) return;
  if (auto script = hub_.delivery_script(event, payload)) {
    webkit_web_view_evaluate_javascript(view_, script->c_str(), static_cast<gssize>(script->size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void EventChannel::register_operations(bridge::CommandTable& commands) {
  // The page's own operations read their arguments leniently: a missing id is 0, a missing name "".
  auto operation = [this, &commands](const char* name, auto run) {
    commands.add(
        name,
        {bridge::RunsOn::main_thread, [this, run](const bridge::Call& call) -> std::expected<bridge::Job, std::string> {
           const auto& args = object_args(call);
           std::string event = text_arg(args, "event");
           if (!bridge::is_valid_event_name(event)) return std::unexpected(bridge::invalid_event_name_text(event));
           return bridge::Job([this, run, args, event = std::move(event)](const bridge::Responder& respond) {
             respond(run(*this, event, args));
           });
         }});
  };
  operation("event:listen", [](EventChannel& self, const std::string& event, const nlohmann::json& args) {
    return bridge::Reply::json(self.hub_.listen(event, number_arg(args, "handler")));
  });
  operation("event:unlisten", [](EventChannel& self, const std::string& event, const nlohmann::json& args) {
    self.hub_.unlisten(event, number_arg(args, "eventId"));
    return bridge::Reply::json(nullptr);
  });
  auto emit_now = [](EventChannel& self, const std::string& event, const nlohmann::json& args) {
    const auto it = args.find("payload");
    self.deliver(event, it == args.end() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(it->dump()));
    return bridge::Reply::json(nullptr);
  };
  operation("event:emit", emit_now);
  operation("event:emit_to", emit_now);
}

}  // namespace orvela::shell
