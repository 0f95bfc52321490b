#pragma once
// Build-time packing of a UI folder: every regular file, Brotli-compressed on its own, in one blob
// with a key-sorted index.

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"

namespace orvela::assets {

struct PackedEntry {
  std::string key;  // "/" + path relative to the folder, "/" separators
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t raw_size = 0;
};

struct PackedFolder {
  std::vector<PackedEntry> entries;  // sorted by key
  Bytes blob;
};

// Every file below `root` except those under its top-level folders named in `skip`.
PackedFolder pack_folder(const std::filesystem::path& root, unsigned threads,
                         const std::vector<std::string>& skip = {});

Bytes brotli_compress(std::span<const std::uint8_t> data, int quality, int lgwin = 22);

// Formats that are already compressed gain nothing from a slow setting.
int brotli_quality_for(const std::filesystem::path& file);

}  // namespace orvela::assets
