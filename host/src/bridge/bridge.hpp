#pragma once
// Page → host calls: who may call what, how arguments are read, which thread runs a command, and
// how answers go back. Transport-free: the shell feeds calls in and carries replies out.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_context.hpp"
#include "config/app_handle.hpp"
#include "base/thread_pool.hpp"

namespace orvela::bridge {

struct Reply {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string text;                 // JSON text, or the error text
  std::vector<std::uint8_t> bytes;  // Kind::Bytes

  static Reply json(const nlohmann::ordered_json& value);
  static Reply raw(std::vector<std::uint8_t> data);
  static Reply error(std::string message);
};

// Called exactly once per call, from any thread; the shell moves it to the main thread.
using Responder = std::function<void(Reply)>;

struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  bool bytes_payload = false;  // the page sent raw bytes instead of an argument object
};

// The shell's own operations (events, open-file dialog). Runs on the main thread.
class ShellOperations {
 public:
  virtual ~ShellOperations() = default;
  // True when handled (the responder will be called); false when the shell does not offer it.
  virtual bool handle(const Call& call, Responder respond) = 0;
};

// Reads argument `key` as a string, or gives the refusal text.
std::expected<std::string, std::string> string_arg(const Call& call, std::string_view key);

// Takes one call on the main thread: capability check, command lookup, argument decoding, then
// `get_audio_status` at once or the other commands as tasks on `tasks`.
void dispatch(const Call& call, const ShellConfig& config, std::string_view window, AppHandle& app,
              ShellOperations& shell, ThreadPool& tasks, Responder respond);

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
  std::vector<Listener> listeners(const std::string& event) const;
  void clear() { listeners_.clear(); }

  // The script that runs every listener of `event` in the page, or nothing when none listens.
  std::optional<std::string> delivery_script(const std::string& event, const nlohmann::ordered_json& payload) const;

 private:
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>> listeners_;
};

// The script injected at document start: the bridge object of every page.
std::string_view bridge_script();

}  // namespace orvela::bridge
