/*
 * Takes a decoded page call to the code that runs it and turns the outcome into a Reply. Shell
 * operations pass the capability check and go to the shell; the audio commands have their string
 * arguments read first, so a refusal answers at once, and all but the status query then run on the
 * task pool. Apart from the calls, it checks event names and keeps the page's listeners, from
 * which it builds the script that delivers an event.
 */
#include "bridge/bridge.hpp"

#include <cctype>
#include <cwctype>
#include <locale.h>

#include "base/text.hpp"

#include "audio_pack/audio_pack.hpp"

namespace orvela::bridge {

using nlohmann::json;
using nlohmann::ordered_json;

Reply Reply::json(const ordered_json& value) {
  try {
    // dump() throws when a string inside the value is not valid UTF-8; the page then gets the
    // exception's text as an error reply.
    return {Kind::Json, value.dump(), {}};
  } catch (const std::exception& e) {
    return error(e.what());
  }
}
Reply Reply::raw(std::vector<std::uint8_t> data) { return {Kind::Bytes, {}, std::move(data)}; }
Reply Reply::error(std::string message) { return {Kind::Error, std::move(message), {}}; }

namespace {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

// Names a JSON value for a refusal text. Scalars show their value, arrays and objects only their
// kind, so a large container cannot swell the message.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// Picks the reply kind from the result type at compile time: a byte vector travels raw, while
// other types need an audio_pack::to_json overload or the call does not compile.
template <class T>
void answer(Responder& respond, std::expected<T, std::string> result) {
  if (!result) {
    respond(Reply::error(std::move(result.error())));
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    respond(Reply::raw(std::move(*result)));
  } else {
    respond(Reply::json(audio_pack::to_json(*result)));
  }
}

// Runs `work` as a task; a command that throws is a programmer error, answered as text.
template <class F>
void run_task(ThreadPool& tasks, Responder respond, F work) {
  // The lambda is mutable because `work` takes the responder by non-const reference. The pool
  // stores tasks as std::function, so whatever `work` captures must be copyable.
  tasks.post([respond = std::move(respond), work = std::move(work)]() mutable {
    try {
      work(respond);
    } catch (const std::exception& e) {
      respond(Reply::error(e.what()));
    }
  });
}

}  // namespace

std::expected<std::string, std::string> string_arg(const Call& call, std::string_view key) {
  if (call.bytes_payload) {
    return std::unexpected(invalid_args(key, call.command,
                                        "command " + call.command + " expected a value for key " + std::string(key) +
                                            " but the IPC call used a bytes payload"));
  }
  // Arguments that are not an object, such as a JSON array, are answered like an object without
  // the key.
  const auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || it == call.args.end()) {
    return std::unexpected(
        invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key)));
  }
  if (!it->is_string()) {
    return std::unexpected(invalid_args(key, call.command, "invalid type: " + describe(*it) + ", expected a string"));
  }
  return it->get<std::string>();
}

void dispatch(const Call& call, const ShellConfig& config, std::string_view window, AppHandle& app,
              ShellOperations& shell, ThreadPool& tasks, Responder respond) {
  const std::string& name = call.command;
  if (is_shell_operation(name)) {
    if (!config.allows(window, name)) {
      // Every path in this block ends in the return below, so a shell operation's name can never
      // reach the audio commands. The responder is passed to handle() as a copy and can still
      // answer when the shell declines.
      respond(Reply::error("Command " + name + " not allowed by ACL"));
    } else if (!shell.handle(call, respond)) {
      respond(Reply::error("Command " + name + " not found"));
    }
    return;
  }

  if (name == "get_audio_status") {
    answer(respond, audio_pack::get_audio_status(app));
  } else if (name == "download_audio_pack") {
    auto url = string_arg(call, "url");
    if (!url) return respond(Reply::error(url.error()));
    // The argument is copied into the task because `call` is only a reference and may be gone when
    // a worker runs it. `app` is captured by reference, so it must outlive every posted task.
    run_task(tasks, std::move(respond),
             [&app, url = *url](Responder& r) { answer(r, audio_pack::download_audio_pack(app, url)); });
  } else if (name == "import_audio_zip") {
    auto zip = string_arg(call, "zipPath");
    if (!zip) return respond(Reply::error(zip.error()));
    run_task(tasks, std::move(respond),
             [&app, zip = *zip](Responder& r) { answer(r, audio_pack::import_audio_zip(app, zip)); });
  } else if (name == "read_hymn_audio") {
    auto type = string_arg(call, "hymnType");
    if (!type) return respond(Reply::error(type.error()));
    auto file = string_arg(call, "filename");
    if (!file) return respond(Reply::error(file.error()));
    run_task(tasks, std::move(respond), [&app, type = *type, file = *file](Responder& r) {
      answer(r, audio_pack::read_hymn_audio(app, type, file));
    });
  } else {
    respond(Reply::error("Command " + name + " not found"));
  }
}

bool is_valid_event_name(std::string_view name) {
  // Created once, on the first call, and kept for the life of the process. If the locale cannot be
  // made, names with non-ASCII characters are refused and ASCII ones still work.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  const auto text = utf8_lossy(name);
  if (text != name) return false;  // not UTF-8
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The text is known to be valid UTF-8 here, so the lead byte alone gives the length and the
    // continuation bytes can be read without a bounds check.
    const int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    // Keeps the lead byte's payload bits, then adds six from each continuation byte. For C3 A9 the
    // mask is 0x3F >> 1 = 0x1F, leaving 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t cp = len == 1 ? b0 : b0 & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    if (cp == U'-' || cp == U'/' || cp == U':' || cp == U'_') continue;
    if (cp < 0x80) {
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
  // One counter serves all events and clear() does not reset it, so an id from before a clear can
  // never match a later listener.
  const auto id = next_id_++;
  listeners_[event].push_back({id, handler});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint64_t id) {
  const auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  // Ids are looked up only under the given event; an unknown id or the wrong event name changes
  // nothing.
  std::erase_if(it->second, [id](const Listener& l) { return l.id == id; });
  if (it->second.empty()) listeners_.erase(it);
}

std::vector<EventHub::Listener> EventHub::listeners(const std::string& event) const {
  const auto it = listeners_.find(event);
  // Returns a copy, so the caller may add or remove listeners while walking the list.
  return it == listeners_.end() ? std::vector<Listener>{} : it->second;
}

std::optional<std::string> EventHub::delivery_script(const std::string& event, const ordered_json& payload) const {
  const auto it = listeners_.find(event);
  if (it == listeners_.end() || it->second.empty()) return std::nullopt;
  ordered_json targets = ordered_json::array();
  // The order is handler first, then id, as the page's deliver function unpacks it: handler 7 with
  // listener id 1 becomes [7,1].
  for (const auto& l : it->second) targets.push_back({l.handler, l.id});
  // The leading test makes the script do nothing in a page without the bridge object. The event
  // name is dumped as JSON so that quotes and backslashes in it stay inside the string literal.
  return "window.__ORVELA_HOST__&&window.__ORVELA_HOST__.__deliver(" + targets.dump() + "," +
         ordered_json(event).dump() + "," + payload.dump() + ");";
}

}  // namespace orvela::bridge
