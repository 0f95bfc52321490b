// The archive reader on its own: entries written by libzip read back byte for byte, and damaged,
// encrypted or foreign entries refused with the reader's own texts.

#include <functional>
#include <optional>
#include <ostream>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "archive/zip_layout.hpp"
#include "archive/zip_reader.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"
#include "support/archives.hpp"

namespace dt = orvela::archive;
using namespace orvela::test;

namespace {

constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kLocalSig = 0x04034b50;

// Some kilobytes that deflate well but not to nothing.
std::string sample(std::size_t size) {
  std::string out;
  for (std::size_t k = 0; out.size() < size; ++k) out += std::to_string(k * k % 977) + (k % 7 == 0 ? "\n" : ",");
  out.resize(size);
  return out;
}

// Where the central (46) or local (30) header of the entry stored as `name` begins.
std::size_t header_of(const std::string& bytes, std::string_view name, bool central) {
  for (std::size_t at : find_all(bytes, name)) {
    if (central && at >= 46 && get_le32(bytes, at - 46) == kCentralSig) return at - 46;
    if (!central && at >= 30 && get_le32(bytes, at - 30) == kLocalSig) return at - 30;
  }
  throw std::runtime_error("no header for " + std::string(name));
}

// The whole entry through `chunk`-byte reads, or the first failure: "open: …" or "read: …".
std::string read_entry(const fs::path& zip, std::size_t index, std::size_t chunk) {
  const orvela::Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  auto layout = dt::scan_zip_layout(fd.get());
  if (!layout) return "layout: " + layout.error().reason;
  auto reader = dt::open_entry(fd.get(), *layout, index);
  if (!reader) return "open: " + reader.error();
  std::string out;
  std::string buffer(chunk, '\0');
  for (;;) {
    auto n = reader->read(buffer);
    if (!n) return "read: " + n.error();
    if (*n == 0) return out;
    out.append(buffer, 0, *n);
  }
}

struct ReadCase {
  const char* label;
  bool deflate;
  std::function<void(std::string&)> patch;  // applied to the bytes of an archive of one entry
  std::string expected;                     // empty: the entry's own content
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};
class ZipReaderRead : public ::testing::TestWithParam<ReadCase> {};

constexpr std::string_view kName = "cantado/001.mp3";

TEST_P(ZipReaderRead, GivesTheBytesOrTheReadersText) {
  TempDir dir;
  const std::string content = sample(50'000);
  const fs::path zip = dir.path() / "one.zip";
  {
    ZipWriter w(zip);
    w.add(std::string(kName), content, GetParam().deflate);
    w.close();
  }
  if (GetParam().patch) {
    std::string bytes = read_file(zip);
    GetParam().patch(bytes);
    write_file(zip, bytes);
  }
  const std::string& expected = GetParam().expected.empty() ? content : GetParam().expected;
  // Reads smaller than, equal to and larger than the reader's own input buffer.
  for (std::size_t chunk : {7u, 8192u, 100'000u}) {
    EXPECT_EQ(read_entry(zip, 0, chunk), expected) << "reads of " << chunk << " bytes";
  }
}

void patch_central16(std::string& b, std::size_t field, std::uint16_t value) {
  put_le16(b, header_of(b, kName, true) + field, value);
}
void patch_central32(std::string& b, std::size_t field, std::uint32_t value) {
  put_le32(b, header_of(b, kName, true) + field, value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZipReaderRead,
    ::testing::Values(
        ReadCase{"stored", false, {}, ""}, ReadCase{"deflated", true, {}, ""},
        ReadCase{"stored_byte_changed", false,
                 [](std::string& b) { b[header_of(b, kName, false) + 30 + kName.size() + 100] ^= 1; },
                 "read: la suma CRC-32 de la entrada no coincide con sus datos"},
        ReadCase{"crc_field_changed", true, [](std::string& b) { patch_central32(b, 16, 0x12345678); },
                 "read: la suma CRC-32 de la entrada no coincide con sus datos"},
        ReadCase{"deflated_data_cut_short", true,
                 [](std::string& b) { patch_central32(b, 20, get_le32(b, header_of(b, kName, true) + 20) / 2); },
                 "read: los datos comprimidos de la entrada están incompletos"},
        ReadCase{"deflated_data_garbled", true,
                 [](std::string& b) {
                   const std::size_t data = header_of(b, kName, false) + 30 + kName.size();
                   for (std::size_t i = 0; i < 16; ++i) b[data + i] = '\xFF';
                 },
                 "read: los datos comprimidos de la entrada están dañados"},
        ReadCase{"declares_more_than_it_holds", false, [](std::string& b) { patch_central32(b, 24, 60'000); },
                 "read: la entrada descomprime menos datos de los 60000 bytes que declara"},
        ReadCase{"declares_less_than_it_holds", true, [](std::string& b) { patch_central32(b, 24, 40'000); },
                 "read: la entrada descomprime mas datos de los 40000 bytes que declara"},
        ReadCase{"bzip2_method", true,
                 [](std::string& b) {
                   patch_central16(b, 10, 12);
                   put_le16(b, header_of(b, kName, false) + 8, 12);
                 },
                 "open: la entrada usa el método de compresión 12, que no se puede leer"},
        ReadCase{"local_header_names_another_method", true,
                 [](std::string& b) { put_le16(b, header_of(b, kName, false) + 8, 0); },
                 "open: la cabecera local de la entrada está dañada"},
        ReadCase{"local_header_signature_gone", false,
                 [](std::string& b) { put_le32(b, header_of(b, kName, false), 0); },
                 "open: la cabecera local de la entrada está dañada"},
        ReadCase{"encrypted_flag_only_in_the_directory", false, [](std::string& b) { patch_central16(b, 8, 1); },
                 "open: la entrada está cifrada"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipReader, EncryptedEntryIsRefusedWhenOpened) {
  TempDir dir;
  const fs::path zip = dir.path() / "secret.zip";
  ZipWriter w(zip);
  w.add("cantado/001.mp3", "open");
  w.encrypt(w.add("cantado/002.mp3", "secret"));
  w.close();
  EXPECT_EQ(read_entry(zip, 0, 64), "open");
  EXPECT_EQ(read_entry(zip, 1, 64), "open: la entrada está cifrada");
}

TEST(ZipReader, EmptyEntriesAndFoldersReadAsNothing) {
  TempDir dir;
  const fs::path zip = write_zip(dir.path() / "empty.zip", {{"cantado/", ""}, {"cantado/000.mp3", ""}});
  EXPECT_EQ(read_entry(zip, 0, 64), "");
  EXPECT_EQ(read_entry(zip, 1, 64), "");
}

TEST(ZipReader, TellsLinksFromFiles) {
  TempDir dir;
  const fs::path zip = dir.path() / "links.zip";
  ZipWriter w(zip);
  w.add("cantado/001.mp3", "file");
  w.add_symlink("cantado/002.mp3", "../../elsewhere");
  w.close();
  const orvela::Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  auto layout = dt::scan_zip_layout(fd.get());
  ASSERT_TRUE(layout);
  EXPECT_FALSE(dt::is_symlink(layout->entries.at(0)));
  EXPECT_TRUE(dt::is_symlink(layout->entries.at(1)));
}

TEST(ZipReader, FindsAnEntryByTheNameThePageShows) {
  TempDir dir;
  const fs::path zip = dir.path() / "names.zip";
  ZipWriter w(zip);
  w.add("voz/canci\xC3\xB3n.ogg", "0", false, ZIP_FL_ENC_UTF_8);
  w.add("voz/canci\xA2n 2.ogg", "1", false, ZIP_FL_ENC_CP437);  // code page 437, no flag
  w.add("voz/mac\xC3\xB3.ogg", "2", false, ZIP_FL_ENC_UTF_8);
  w.add("coro.ogg", "3");
  w.close();
  // UTF-8 bytes without the flag, as macOS writes them.
  std::string bytes = read_file(zip);
  for (const bool central : {true, false}) {
    const std::size_t flags = header_of(bytes, "voz/mac\xC3\xB3.ogg", central) + (central ? 8 : 6);
    put_le16(bytes, flags, static_cast<std::uint16_t>(get_le32(bytes, flags) & 0xF7FF));
  }
  write_file(zip, bytes);
  const orvela::Fd fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  auto layout = dt::scan_zip_layout(fd.get());
  ASSERT_TRUE(layout);
  ASSERT_FALSE(layout->entries[1].utf8_flag);
  ASSERT_FALSE(layout->entries[2].utf8_flag);
  const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
      {"voz/canci\xC3\xB3n.ogg", 0},
      {"voz/canci\xC3\xB3n 2.ogg", 1},  // ó, as code page 437 reads 0xA2
      {"voz/canci\xC2\xA2n 2.ogg", 1},  // ¢, as Latin-1 reads it: the page's reader
      {"voz/mac\xC3\xB3.ogg", 2},
      {"voz/mac\xC3\x83\xC2\xB3.ogg", 2},  // the same bytes as Latin-1
      {"coro.ogg", 3},
      {"Coro.ogg", std::nullopt},
      {"voz/canci\xC3\x83\xC2\xB3n.ogg", std::nullopt},  // a flagged name reads one way only
      {"voz", std::nullopt},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(dt::find_entry(*layout, name), index) << name;
}

TEST(Cp437, AsciiStaysAndTheHighHalfBecomesItsCharacters) {
  EXPECT_EQ(dt::cp437_to_utf8("cantado/001 - Himno.mp3"), "cantado/001 - Himno.mp3");
  // 0x80 Ç, 0x81 ü, 0xA2 ó, 0xA4 ñ, 0xA5 Ñ, 0xAD ¡, 0xA8 ¿, 0xB3 │, 0xE1 ß, 0xFF no-break space
  EXPECT_EQ(dt::cp437_to_utf8("\x80\x81\xA2\xA4\xA5\xAD\xA8\xB3\xE1\xFF"),
            "\xC3\x87\xC3\xBC\xC3\xB3\xC3\xB1\xC3\x91\xC2\xA1\xC2\xBF\xE2\x94\x82\xC3\x9F\xC2\xA0");
  std::string every;
  for (int byte = 0x80; byte <= 0xFF; ++byte) every += static_cast<char>(byte);
  const std::string decoded = dt::cp437_to_utf8(every);
  EXPECT_TRUE(orvela::is_valid_utf8(decoded));
  // Two or three bytes each: no high byte maps to ASCII or to nothing.
  EXPECT_GE(decoded.size(), 2u * 128u);
}

}  // namespace
