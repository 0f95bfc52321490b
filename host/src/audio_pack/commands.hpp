#pragma once
// The audio library's commands in the bridge's command table.

#include "bridge/commands.hpp"
#include "runtime/app_handle.hpp"

namespace orvela::audio_pack {

// `app` must outlive the table.
void register_commands(bridge::CommandTable& commands, AppHandle& app);

}  // namespace orvela::audio_pack
