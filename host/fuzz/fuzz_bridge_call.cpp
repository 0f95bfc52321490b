// Calls from the page as the ipc scheme receives them: a request path and a body, decoded by
// decode_call as the scheme handler does it. Argument reading and the whole dispatch through the
// command table must answer every call exactly once, with a refusal text of the promised form.
// The application handle resolves no folder, so no command can reach the disk or network.
//
// Input: command name, "\n", body. A first byte 0x01 marks a raw-bytes payload.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "audio_pack/commands.hpp"
#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "config/shell_config.hpp"
#include "support/fake_app.hpp"

namespace {

using namespace orvela;
using namespace orvela::bridge;

void check(bool ok) {
  if (!ok) std::abort();
}

const CommandTable& commands() {
  static test::FakeAppHandle app;
  static const CommandTable table = [] {
    app.fail_every_folder("sin directorios");
    CommandTable t;
    audio_pack::register_commands(t, app);
    return t;
  }();
  return table;
}

void check_string_arg(const Call& call, const std::string& key) {
  const auto value = read_arg<std::string>(call, key);
  if (value) {
    check(!call.bytes_payload && call.args.is_object());
    const auto it = call.args.find(key);
    check(it != call.args.end() && it->is_string() && it->get<std::string>() == *value);
  } else {
    check(value.error().starts_with("invalid args `" + key + "` for command `" + call.command + "`: "));
  }
}

Reply dispatch_once(const Call& call) {
  static const ShellConfig config = default_shell_config("Orvela Zorvana");
  static ThreadPool tasks(2);
  auto answered = std::make_shared<std::promise<Reply>>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto future = answered->get_future();
  dispatch(commands(), config, "main", tasks, call, [answered, calls](Reply r) {
    check(calls->fetch_add(1) == 0);  // one answer per call
    answered->set_value(std::move(r));
  });
  check(future.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
  return future.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  bool bytes = false;
  if (!in.empty() && in.front() == '\x01') {
    bytes = true;
    in.remove_prefix(1);
  }
  const auto newline = in.find('\n');
  const std::string path = "/" + std::string(in.substr(0, newline));
  const std::string_view body = newline == std::string_view::npos ? "" : in.substr(newline + 1);
  const auto decoded =
      decode_call(path, bytes ? "application/octet-stream" : "text/plain;charset=UTF-8",
                  {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  if (!decoded) {
    check(decoded.error().starts_with("invalid args for command `") && decoded.error().ends_with("`: malformed JSON"));
    return 0;
  }
  const Call& call = *decoded;

  for (const char* key : {"url", "zipPath", "rendition", "filename"}) check_string_arg(call, key);
  if (call.args.is_object() && !call.args.empty()) check_string_arg(call, call.args.begin().key());

  const Reply reply = dispatch_once(call);
  const std::string& name = call.command;
  // Stopping a task needs no folder: it answers null, whatever it is given.
  if (name == "cancel_audio_task") {
    check(reply.kind == Reply::Kind::Json && reply.text == "null");
    return 0;
  }
  // No directory resolves, so every other call is refused, by the bridge or by its command.
  check(reply.kind == Reply::Kind::Error);
  check(!reply.text.empty());
  if (is_shell_operation(name)) {
    const bool granted = default_shell_config("Orvela Zorvana").allows("main", name);
    check(reply.text == "Command " + name + (granted ? " not found" : " not allowed by ACL"));
  } else if (commands().find(name) == nullptr) {
    check(reply.text == "Command " + name + " not found");
  } else if (!reply.text.starts_with("invalid args `")) {
    check(reply.text.starts_with("No se pudo resolver app_data_dir: sin directorios") ||
          reply.text == "URL de descarga no permitida (debe usar HTTPS)." ||
          reply.text == "El archivo ZIP seleccionado no existe.");
  }
  return 0;
}
