#pragma once
// get_media_support for the page: whether a sound output exists and whether MP3 can be decoded.
// GStreamer is asked on threads of its own from the start of the program (its registry may take
// a while to read); the first answer waits for that look. Every later change of the outputs is
// sent to the page as the media event.

#include "bridge/commands.hpp"
#include "runtime/app_handle.hpp"

namespace orvela::media {

void register_commands(bridge::CommandTable& commands, AppHandle& app);

}  // namespace orvela::media
