#pragma once
// A Bible module's data files checked before SWORD reads them. SWORD trusts its index files: a
// damaged index makes it read past the end of the text, allocate what a random size says or
// spend seconds on one verse. Every index entry must point inside its file; then SWORD may read.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvela::bible {

// The storage layouts of SWORD's Bible drivers.
enum class Layout {
  z_text,     // zText: compressed blocks; verse entries of 10 bytes
  z_text4,    // zText4: the same with 12-byte verse entries
  raw_text,   // RawText: plain entries of 6 bytes
  raw_text4,  // RawText4: plain entries of 8 bytes
};

// The layout of a module's ModDrv, or nothing for a driver this program does not read.
std::optional<Layout> layout_of(std::string_view driver);

// The letter of a compressed module's file names for its BlockType ("BOOK" → 'b': ot.bzs).
char block_letter(std::string_view block_type);

// Largest block SWORD may inflate for one read: the biggest book of a Bible with all its markup
// is a few megabytes.
inline constexpr std::uint64_t kMaxBlockBytes = std::uint64_t{64} * 1024 * 1024;

struct TestamentFiles {
  bool present = false;       // false: the module has no text for this testament
  std::uint64_t entries = 0;  // verse entries in its index (a key past them has no text)
};

struct ModuleFiles {
  std::array<TestamentFiles, 2> testaments;  // Old, New
};

// The file that is missing, cut short or points outside another ("nt.bzs").
struct DamagedFile {
  std::string file;
};

// `needed`: the verse entries each testament's index must hold for the module's versification
// (a shorter one was cut short); 0 takes any length.
std::expected<ModuleFiles, DamagedFile> check_module_files(const std::filesystem::path& data_dir, Layout layout,
                                                           char letter = 'b', std::array<std::uint64_t, 2> needed = {});

// The name of the file holding a testament's verses (1 Old, 2 New): "nt.bzz", "ot".
std::string text_file_name(Layout layout, int testament, char letter = 'b');

}  // namespace orvela::bible
