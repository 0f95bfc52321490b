// Archives whose directory lies about where the data is (many entries sharing one local entry,
// entries outside the file), entries no reader here can inflate, and data put before the
// archive. A refused archive writes nothing at all: no folder, no temporary file.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "audio_pack/audio_pack.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDeflate64 =
    "El paquete usa la compresión Deflate64, que no se puede leer. Vuelva a comprimirlo como ZIP estándar "
    "(Deflate) e impórtelo de nuevo.";

// Three stored tracks of the same bytes, so that one local entry can stand for all of them.
std::string three_tracks() {
  const std::string body(4096, 'm');
  return zip_bytes({{"cantado/001.mp3", body}, {"cantado/002.mp3", body}, {"cantado/003.mp3", body}});
}

// Offset of the central record (or, with `local`, the local header) of the entry named `name`.
std::size_t record_of(const std::string& zip, const std::string& name, bool local) {
  for (std::size_t at : find_all(zip, name)) {
    if (local && at >= 30 && get_le32(zip, at - 30) == 0x04034b50) return at - 30;
    if (!local && at >= 46 && get_le32(zip, at - 46) == 0x02014b50) return at - 46;
  }
  throw std::runtime_error("no record for " + name);
}


struct RefusedCase {
  const char* label;
  std::function<void(std::string&)> damage;
  std::string error;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }
};
class RefusedArchive : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArchive, IsRefusedBeforeAnythingIsWritten) {
  FakeAppHandle app;
  std::string zip = three_tracks();
  GetParam().damage(zip);
  const fs::path path = app.root() / "archives" / "orvela-audios.zip";
  write_file(path, zip);

  auto r = ap::import_audio_zip(app, path.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), GetParam().error);
  EXPECT_FALSE(fs::exists(app.library())) << "no folder, no temporary file, no track";
  EXPECT_TRUE(app.events_of_stage("extracting").empty());
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  EXPECT_EQ(read_file(path), zip) << "the archive is never changed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedArchive,
    ::testing::Values(
        RefusedCase{"all_entries_share_one_local_entry",
                    [](std::string& z) {
                      const auto first = static_cast<std::uint32_t>(record_of(z, "cantado/001.mp3", true));
                      put_le32(z, record_of(z, "cantado/002.mp3", false) + 42, first);
                      put_le32(z, record_of(z, "cantado/003.mp3", false) + 42, first);
                    },
                    "Archivo ZIP invalido: las entradas #0 y #1 se solapan"},
        RefusedCase{"entry_starts_inside_another",
                    [](std::string& z) {
                      const auto inside = record_of(z, "cantado/001.mp3", true) + 30 + 15 + 100;
                      put_le32(z, record_of(z, "cantado/003.mp3", false) + 42, static_cast<std::uint32_t>(inside));
                    },
                    "Archivo ZIP invalido: las entradas #0 y #2 se solapan"},
        RefusedCase{"entry_past_the_end_of_the_file",
                    [](std::string& z) { put_le32(z, record_of(z, "cantado/002.mp3", false) + 42, 0x7FFFFFF0); },
                    "Archivo ZIP invalido: la entrada #1 queda fuera del archivo"},
        RefusedCase{"data_running_into_the_directory",
                    [](std::string& z) {
                      const auto cd = record_of(z, "cantado/003.mp3", false);
                      put_le32(z, cd + 20, 0x00100000);
                      put_le32(z, cd + 24, 0x00100000);
                    },
                    "Archivo ZIP invalido: la entrada #2 queda fuera del archivo"},
        RefusedCase{"deflate64_entries",
                    [](std::string& z) {
                      for (const char* name : {"cantado/001.mp3", "cantado/002.mp3", "cantado/003.mp3"}) {
                        put_le16(z, record_of(z, name, true) + 8, 9);
                        put_le16(z, record_of(z, name, false) + 10, 9);
                      }
                    },
                    kDeflate64},
        RefusedCase{"one_deflate64_entry_after_good_ones",
                    [](std::string& z) {
                      put_le16(z, record_of(z, "cantado/003.mp3", true) + 8, 9);
                      put_le16(z, record_of(z, "cantado/003.mp3", false) + 10, 9);
                    },
                    kDeflate64}),
    [](const auto& info) { return std::string(info.param.label); });

// Data before the archive (a self-extracting stub) leaves every offset short by its length;
// the archive after it installs as if the stub were not there.
struct PrefixCase {
  const char* label;
  std::size_t stub;
  friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.label; }
};
class DataBeforeTheArchive : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(DataBeforeTheArchive, InstallsTheTracksBehindIt) {
  FakeAppHandle app;
  std::string stub(GetParam().stub, '\x90');
  if (stub.size() >= 2) stub.replace(0, 2, "MZ");
  const fs::path path = app.root() / "archives" / "orvela-audios.zip";
  write_file(path, stub + three_tracks());

  auto r = ap::import_audio_zip(app, path.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cantado_count, 3u);
  EXPECT_EQ(read_file(app.library() / "cantado" / "002.mp3"), std::string(4096, 'm'));
}

INSTANTIATE_TEST_SUITE_P(Table, DataBeforeTheArchive,
                         ::testing::Values(PrefixCase{"none", 0}, PrefixCase{"small_stub", 37},
                                           PrefixCase{"large_stub", 200 * 1024}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
