#pragma once
// The song library's commands in the bridge's command table. The library opens on the first call
// that needs it, in the application data folder ("cantos").

#include "bridge/commands.hpp"
#include "runtime/app_handle.hpp"

namespace orvela::songs {

// `app` must outlive the table.
void register_commands(bridge::CommandTable& commands, AppHandle& app);

}  // namespace orvela::songs
