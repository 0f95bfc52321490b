#pragma once
// A regular file already opened and checked, answered from its descriptor: its bytes are read
// while they travel, never held whole in memory.

#include <cstdint>

#include "base/handle.hpp"

namespace orvela {

struct FileBody {
  Fd fd;
  // How many bytes travel from where the descriptor stands: the file's size from fstat when it
  // was opened, or a part's length.
  std::uint64_t size = 0;
};

}  // namespace orvela
