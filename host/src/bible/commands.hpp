#pragma once
// The Bible's commands in the bridge's command table: both run on the task pool, since SWORD
// reads files (and its first use loads every locale it has).

#include "bible/library.hpp"
#include "bridge/commands.hpp"

namespace orvela::bible {

// `library` must outlive the table.
void register_commands(bridge::CommandTable& commands, Library& library);

}  // namespace orvela::bible
