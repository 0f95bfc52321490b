/*
 * Keeps the commands by name and takes each call from permission check to answer. Checks and
 * argument decoding happen on the calling thread, so refusals never wait for a worker; only the
 * finished job may move to the pool.
 */
#include "bridge/commands.hpp"

#include <stdexcept>

namespace orvela::bridge {

void CommandTable::add(std::string name, Command command) {
  // Checked first because emplace would silently keep the old command and drop the new one.
  if (commands_.contains(name)) throw std::logic_error("command registered twice: " + name);
  commands_.emplace(std::move(name), std::move(command));
}

const Command* CommandTable::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

namespace {

// A command that throws is a programmer error: its text answers the call.
void run_guarded(const Job& job, const Responder& respond) {
  try {
    job(respond);
  } catch (const std::exception& e) {
    respond(Reply::error(e.what()));
  }
}

}  // namespace

void dispatch(const CommandTable& commands, const ShellConfig& config, std::string_view window, ThreadPool& tasks,
              const Call& call, Responder respond) {
  const std::string& name = call.command;
  // Comes before the lookup, so a denied shell operation gets the same answer whether or not it is
  // registered.
  if (is_shell_operation(name) && !config.allows(window, name)) {
    return respond(Reply::error("Command " + name + " not allowed by ACL"));
  }
  const Command* command = commands.find(name);
  if (command == nullptr) return respond(Reply::error("Command " + name + " not found"));
  auto job = command->decode(call);
  if (!job) return respond(Reply::error(std::move(job.error())));
  if (command->runs_on == RunsOn::main_thread) return run_guarded(*job, respond);
  // The job outlives this function, so it must own its arguments and not refer to `call`.
  tasks.post([job = std::move(*job), respond = std::move(respond)] { run_guarded(job, respond); });
}

}  // namespace orvela::bridge
