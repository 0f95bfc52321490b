#pragma once
// The command table: every name the page may call, with how its arguments are read, what runs it
// and on which thread. Filled at start-up by the modules and the shell, read-only afterwards; the
// bridge itself knows no command.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/thread_pool.hpp"
#include "bridge/call.hpp"
#include "config/shell_config.hpp"

namespace orvela::bridge {

enum class RunsOn {
  main_thread,  // answers before the main thread does anything else
  task_pool,    // handed to the task pool; the main thread goes on at once
};

// A call whose arguments have been read: runs the command and answers once.
using Job = std::function<void(const Responder&)>;
// Reads a call's arguments into a job, or gives the refusal text.
using Decoder = std::function<std::expected<Job, std::string>(const Call&)>;

struct Command {
  RunsOn runs_on = RunsOn::main_thread;
  Decoder decode;
};

class CommandTable {
 public:
  // Each name once; a second registration is a programmer error and throws.
  void add(std::string name, Command command);

  // A command whose arguments are read by key, in order, each as the type the handler takes:
  // handler(Args...) returns std::expected<Result, Failure>, Failure being a text or a type with
  // a text_of (to_reply).
  template <class... Args, class Handler>
  void add(std::string name, RunsOn runs_on, std::array<std::string_view, sizeof...(Args)> keys, Handler handler);

  const Command* find(std::string_view name) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// The rule for every call, on the main thread: a shell operation must be granted to `window` by
// the capability table, the name must be in the table, its arguments must read; then it runs on
// its thread. Refusals answer at once; a command that throws is answered with the exception's text.
void dispatch(const CommandTable& commands, const ShellConfig& config, std::string_view window, ThreadPool& tasks,
              const Call& call, Responder respond);

namespace detail {

// Every key read in order as its argument's type; the first refusal wins.
template <class... Args, std::size_t... I>
std::expected<std::tuple<Args...>, std::string> read_args(const Call& call,
                                                          const std::array<std::string_view, sizeof...(Args)>& keys,
                                                          std::index_sequence<I...> /*unused*/) {
  std::tuple<Args...> values;
  std::optional<std::string> refusal;
  auto read_one = [&](auto& slot, std::string_view key) {
    if (refusal) return;
    auto value = read_arg<std::remove_cvref_t<decltype(slot)>>(call, key);
    if (value) {
      slot = std::move(*value);
    } else {
      refusal = std::move(value.error());
    }
  };
  (read_one(std::get<I>(values), keys[I]), ...);
  if (refusal) return std::unexpected(std::move(*refusal));
  return values;
}

}  // namespace detail

template <class... Args, class Handler>
void CommandTable::add(std::string name, RunsOn runs_on, std::array<std::string_view, sizeof...(Args)> keys,
                       Handler handler) {
  Decoder decode = [keys, handler = std::move(handler)](const Call& call) -> std::expected<Job, std::string> {
    auto args = detail::read_args<Args...>(call, keys, std::index_sequence_for<Args...>{});
    if (!args) return std::unexpected(std::move(args.error()));
    return Job(
        [handler, args = std::move(*args)](const Responder& respond) { respond(to_reply(std::apply(handler, args))); });
  };
  add(std::move(name), Command{runs_on, std::move(decode)});
}

}  // namespace orvela::bridge
