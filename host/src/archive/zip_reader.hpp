#pragma once
// Reading the entries of an archive whose directory scan_zip_layout has read and checked: stored
// and deflated data (zlib), checked against the declared size and CRC-32 at its end. Encrypted
// entries and other methods are refused when the entry is opened. Also what entry names say.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/zip_layout.hpp"

namespace orvela::archive {

// The decompressed bytes of one entry, read in order.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // Fills `out` with the next bytes and gives how many; 0 only at the end of an entry whose
  // bytes matched its size and CRC-32. Fails with the reader's text.
  std::expected<std::size_t, std::string> read(std::span<char> out);

  struct State;

 private:
  friend std::expected<EntryReader, std::string> open_entry(int, const ZipLayout&, std::size_t);
  explicit EntryReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Opens entry `index` of the archive on `fd` (which must outlive the reader).
std::expected<EntryReader, std::string> open_entry(int fd, const ZipLayout& layout, std::size_t index);

// A name stored without the UTF-8 flag, read as code page 437 (the format's default), as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

// The first entry whose name reads as `name`: flagged names as UTF-8; unflagged ones as UTF-8 when
// they are valid UTF-8, else as code page 437, and also byte for byte as Latin-1 (how the page's
// own ZIP reader shows them, which is where the names asked for come from).
std::optional<std::size_t> find_entry(const ZipLayout& layout, std::string_view name);

// A Unix symbolic link entry (its data is the link's target).
bool is_symlink(const RawEntry& entry);

}  // namespace orvela::archive
