#include "bible/module_files.hpp"

#include <fstream>
#include <system_error>
#include <vector>

namespace orvela::bible {

namespace fs = std::filesystem;

namespace {

// Index files of a whole Bible are a few hundred kilobytes.
constexpr std::uint64_t kMaxIndexBytes = std::uint64_t{16} * 1024 * 1024;
constexpr std::array<const char*, 2> kTestaments = {"ot", "nt"};

std::uint64_t le(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | bytes[at + i];
  return v;
}

struct Found {
  bool exists = false;
  std::uint64_t size = 0;
};

// Only a regular file counts: a FIFO or a device there would hold a read forever.
Found look(const fs::path& p) {
  std::error_code ec;
  const auto status = fs::status(p, ec);
  if (ec || !fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) return {.exists = true, .size = kMaxIndexBytes + 1};
  const auto size = fs::file_size(p, ec);
  return {.exists = true, .size = ec ? kMaxIndexBytes + 1 : size};
}

std::optional<std::vector<unsigned char>> slurp(const fs::path& p, std::uint64_t size) {
  if (size > kMaxIndexBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (in.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
  return bytes;
}

struct Names {
  std::string text;    // the verses (compressed blocks or plain entries)
  std::string verses;  // the verse index
  std::string blocks;  // the block index of a compressed layout, else empty
};

Names names_for(Layout layout, const char* testament, char letter) {
  const std::string t = testament;
  if (layout == Layout::raw_text || layout == Layout::raw_text4) return {t, t + ".vss", ""};
  const std::string stem = t + "." + letter;
  return {stem + "zz", stem + "zv", stem + "zs"};
}

// Verse entry width and where its size field sits.
struct Entry {
  std::size_t width;
  std::size_t size_width;
};

Entry entry_of(Layout layout) {
  switch (layout) {
    case Layout::z_text: return {10, 2};
    case Layout::z_text4: return {12, 4};
    case Layout::raw_text: return {6, 2};
    case Layout::raw_text4: return {8, 4};
  }
  return {10, 2};
}

std::expected<TestamentFiles, DamagedFile> check_testament(const fs::path& dir, Layout layout, const char* testament,
                                                           char letter, std::uint64_t needed) {
  const Names n = names_for(layout, testament, letter);
  const bool compressed = !n.blocks.empty();
  const Found text = look(dir / n.text);
  const Found verses = look(dir / n.verses);
  const Found blocks = compressed ? look(dir / n.blocks) : Found{.exists = true};
  if (!text.exists && !verses.exists && !(compressed && blocks.exists)) return TestamentFiles{};
  if (!verses.exists) return std::unexpected(DamagedFile{n.verses});
  if (!text.exists) return std::unexpected(DamagedFile{n.text});
  if (!blocks.exists) return std::unexpected(DamagedFile{n.blocks});
  if (text.size == 0 && verses.size == 0 && blocks.size == 0) return TestamentFiles{};

  // Inflated size of every block, each block inside the compressed text.
  std::vector<std::uint64_t> block_sizes;
  if (compressed) {
    auto index = slurp(dir / n.blocks, blocks.size);
    if (!index || index->size() % 12 != 0) return std::unexpected(DamagedFile{n.blocks});
    for (std::size_t at = 0; at < index->size(); at += 12) {
      const auto offset = le(*index, at, 4);
      const auto packed = le(*index, at + 4, 4);
      const auto inflated = le(*index, at + 8, 4);
      // A block past the end of the text: the text was cut short.
      if (offset + packed > text.size) return std::unexpected(DamagedFile{n.text});
      if (inflated > kMaxBlockBytes) return std::unexpected(DamagedFile{n.blocks});
      block_sizes.push_back(inflated);
    }
  }

  const Entry e = entry_of(layout);
  auto index = slurp(dir / n.verses, verses.size);
  if (!index || index->size() % e.width != 0) return std::unexpected(DamagedFile{n.verses});
  for (std::size_t at = 0; at < index->size(); at += e.width) {
    const auto size = le(*index, at + e.width - e.size_width, e.size_width);
    if (size == 0) continue;
    if (compressed) {
      const auto block = le(*index, at, 4);
      const auto start = le(*index, at + 4, 4);
      if (block >= block_sizes.size() || start + size > block_sizes[block])
        return std::unexpected(DamagedFile{n.verses});
    } else if (le(*index, at, 4) + size > text.size) {
      return std::unexpected(DamagedFile{n.verses});
    }
  }
  const std::uint64_t entries = index->size() / e.width;
  if (entries < needed) return std::unexpected(DamagedFile{n.verses});
  return TestamentFiles{.present = true, .entries = entries};
}

}  // namespace

std::optional<Layout> layout_of(std::string_view driver) {
  if (driver == "zText") return Layout::z_text;
  if (driver == "zText4") return Layout::z_text4;
  if (driver == "RawText") return Layout::raw_text;
  if (driver == "RawText4") return Layout::raw_text4;
  return std::nullopt;
}

char block_letter(std::string_view block_type) {
  if (block_type == "BOOK") return 'b';
  if (block_type == "VERSE") return 'v';
  return 'c';
}

std::string text_file_name(Layout layout, int testament, char letter) {
  return names_for(layout, kTestaments[testament == 2 ? 1 : 0], letter).text;
}

std::expected<ModuleFiles, DamagedFile> check_module_files(const fs::path& data_dir, Layout layout, char letter,
                                                           std::array<std::uint64_t, 2> needed) {
  ModuleFiles files;
  for (std::size_t t = 0; t < kTestaments.size(); ++t) {
    auto checked = check_testament(data_dir, layout, kTestaments[t], letter, needed[t]);
    if (!checked) return std::unexpected(std::move(checked.error()));
    files.testaments[t] = *checked;
  }
  return files;
}

}  // namespace orvela::bible
