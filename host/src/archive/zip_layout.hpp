#pragma once
// Our reading of an archive's central directory: the raw names and flags, data put before the
// archive, and a check that every entry lies inside the file on bytes of its own, so that no two
// entries can share the same data. zip_reader.hpp reads the entries' data from it.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace orvela::archive {

struct RawEntry {
  std::string name;         // the stored bytes, NUL included
  bool utf8_flag = false;   // general purpose bit 11
  std::uint16_t flags = 0;  // the general purpose bits
  std::uint16_t method = 0;
  std::uint16_t made_by = 0;              // high byte: the system that wrote the entry (3 is Unix)
  std::uint32_t external_attributes = 0;  // Unix: the mode in the high 16 bits
  std::uint32_t crc32 = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;          // declared uncompressed size
  std::uint64_t local_offset = 0;  // from the start of the archive proper
};

struct ZipLayout {
  // Bytes before the archive proper (a self-extracting stub); offsets above count from there.
  std::uint64_t prefix = 0;
  std::vector<RawEntry> entries;
};

struct LayoutFailure {
  // False when no end record was found: not a ZIP at all.
  bool is_zip = false;
  std::string reason;
};

// Reads the directory of the archive open on `fd` and checks the entries' places.
std::expected<ZipLayout, LayoutFailure> scan_zip_layout(int fd);

inline constexpr std::uint16_t kMethodDeflate64 = 9;

}  // namespace orvela::archive
