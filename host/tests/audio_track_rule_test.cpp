// What a track is, one rule for the status and the reads: a regular file of the rendition folder
// itself (no link followed, neither for the track nor for the folder), named *.mp3, of 1 byte to
// 100 MiB. Whatever the status does not count cannot be read, and what it counts can.

#include <ostream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A file of `size` bytes that takes no room on the disk.
void sparse_file(const fs::path& p, std::uint64_t size) {
  fs::create_directories(p.parent_path());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

}  // namespace

enum class Kind {
  track,                // 3 bytes
  largest_track,        // exactly 100 MiB
  too_large,            // 100 MiB and one byte
  link_to_track,        // a link to a track of the same folder
  link_outside,         // a link to a file outside the library
  not_mp3,              // "passwd", a regular file
  empty,                // 0 bytes
  folder,               // a folder named like a track
  folder_link_outside,  // the whole rendition folder a link to a folder outside
};

struct AgreeCase {
  const char* label;
  Kind entry;
  const char* name;
  std::string read;  // what reading it gives: the bytes, or "!" + the error text ("<lib>": the library)
  friend void PrintTo(const AgreeCase& c, std::ostream* os) { *os << c.label; }
};
class StatusAndRead : public ::testing::TestWithParam<AgreeCase> {};
TEST_P(StatusAndRead, AgreeOnWhatIsATrack) {
  FakeAppHandle app;
  const AgreeCase& c = GetParam();
  const fs::path lib = app.library();
  // Another rendition holds a track, so that the library is never empty.
  write_file(lib / "acapella" / "100.mp3", "otra");
  write_file(app.root() / "outside" / "secret.mp3", "del sistema");
  write_file(app.root() / "outside" / "passwd", "root:x:0:0");
  const fs::path folder = lib / "cantado";
  fs::create_directories(folder);
  const fs::path at = folder / c.name;
  switch (c.entry) {
    case Kind::track: write_file(at, "uno"); break;
    case Kind::largest_track: sparse_file(at, 100 * kMiB); break;
    case Kind::too_large: sparse_file(at, 100 * kMiB + 1); break;
    case Kind::link_to_track:
      write_file(folder / "002.mp3", "dos");
      fs::create_symlink("002.mp3", at);
      break;
    case Kind::link_outside: fs::create_symlink(app.root() / "outside" / "passwd", at); break;
    case Kind::not_mp3: write_file(at, "root:x:0:0"); break;
    case Kind::empty: write_file(at, ""); break;
    case Kind::folder: fs::create_directories(at); break;
    case Kind::folder_link_outside:
      fs::remove(folder);
      fs::create_symlink(app.root() / "outside", folder);
      break;
  }

  const auto status = ap::resolve_active_status(app);
  ASSERT_TRUE(status) << status.error();
  const bool counted = status->cantado_count > (c.entry == Kind::link_to_track ? 1U : 0U);

  std::string expected = c.read;
  const bool fails = expected.starts_with("!");
  if (fails) {
    expected.erase(0, 1);
    if (const auto pos = expected.find("<lib>"); pos != std::string::npos) expected.replace(pos, 5, lib.string());
  }
  auto opened = ap::open_hymn_audio(app, "cantado", c.name);
  EXPECT_EQ(opened.has_value(), counted) << "the status counts it exactly when it can be read";
  if (fails) {
    ASSERT_FALSE(opened);
    EXPECT_EQ(error_text(opened), expected);
  } else {
    ASSERT_TRUE(opened) << opened.error();
    if (c.entry == Kind::largest_track) {
      EXPECT_EQ(opened->size, 100 * kMiB);
      EXPECT_EQ(status->installed_bytes, 100 * kMiB + 4);
    } else {
      EXPECT_EQ(rest_of(opened->fd.get()), expected);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(
    Table, StatusAndRead,
    ::testing::Values(
        AgreeCase{"track", Kind::track, "001.mp3", "uno"},
        AgreeCase{"exactly_100_mib", Kind::largest_track, "001.mp3", ""},
        AgreeCase{"larger_than_any_recording", Kind::too_large, "001.mp3",
                  "!La pista <lib>/cantado/001.mp3 es demasiado grande para ser una pista de himno (101 MB; como "
                  "máximo 100 MB)."},
        AgreeCase{"link_to_a_track", Kind::link_to_track, "001.mp3", "!Archivo no encontrado: <lib>/cantado/001.mp3"},
        AgreeCase{"link_out_of_the_library", Kind::link_outside, "003.mp3",
                  "!Archivo no encontrado: <lib>/cantado/003.mp3"},
        AgreeCase{"not_named_mp3", Kind::not_mp3, "passwd", "!Archivo no encontrado: <lib>/cantado/passwd"},
        AgreeCase{"empty_file", Kind::empty, "004.mp3", "!Archivo no encontrado: <lib>/cantado/004.mp3"},
        AgreeCase{"folder", Kind::folder, "005.mp3", "!Archivo no encontrado: <lib>/cantado/005.mp3"},
        AgreeCase{"rendition_folder_is_a_link", Kind::folder_link_outside, "secret.mp3",
                  "!Archivo no encontrado: <lib>/cantado/secret.mp3"}),
    [](const auto& info) { return std::string(info.param.label); });

// The number's fallback passes over what is no track and finds the track after it.
TEST(StatusAndRead, FallbackSkipsWhatIsNoTrack) {
  FakeAppHandle app;
  const fs::path folder = app.library() / "cantado";
  sparse_file(folder / "007 - Grande.mp3", 200 * kMiB);
  write_file(app.root() / "outside.mp3", "fuera");
  fs::create_symlink(app.root() / "outside.mp3", folder / "007 - Enlace.mp3");
  write_file(folder / "007 - Bueno.mp3", "bueno");
  auto opened = ap::open_hymn_audio(app, "cantado", "7.mp3");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(rest_of(opened->fd.get()), "bueno");
  EXPECT_EQ(ap::resolve_active_status(app)->cantado_count, 1U);
}

// An archive cannot put its tracks through a link standing in for a rendition folder.
TEST(StatusAndRead, ExtractionRefusesARenditionFolderThatIsALink) {
  FakeAppHandle app;
  fs::create_directories(app.root() / "elsewhere");
  fs::create_directories(app.library());
  fs::create_symlink(app.root() / "elsewhere", app.library() / "cantado");
  const auto zip = write_zip(app.root() / "archives" / "p.zip", {{"cantado/001.mp3", "uno"}});
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "Error creando carpeta cantado: es un enlace, no una carpeta");
  EXPECT_TRUE(fs::is_empty(app.root() / "elsewhere"));
}
