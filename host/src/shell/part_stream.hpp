#pragma once
// A stream that gives at most a given number of bytes of another, then ends: a part of a file
// answer travels from the file's descriptor like a whole file does, with no copy in memory.

#include <cstdint>

#include <gio/gio.h>

#include "shell/glib_handles.hpp"

namespace orvela::shell {

// Reads `base` from where it stands and ends after `limit` bytes (or where `base` ends).
GObjectPtr<GInputStream> limited_stream(GInputStream* base, std::uint64_t limit);

}  // namespace orvela::shell
