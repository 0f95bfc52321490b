// Importing an archive from disk and reading single tracks of the active library.

#include <gtest/gtest.h>

#include <ostream>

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

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// ---- import ----

TEST(Import, TwiceReplacesTracksAndKeepsTheArchive) {
  FakeAppHandle app;
  const fs::path zip = app.downloads() / "orvela-audios.zip";
  write_zip(zip, {{"cantado/001.mp3", "v1"}, {"acapella/001.mp3", "a1"}});
  auto first = ap::import_audio_zip(app, zip.string());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->total_count, 2u);
  EXPECT_EQ(first->target_dir, app.library().string());
  EXPECT_EQ(first->found_download_zip, zip.string());

  write_zip(zip, {{"cantado/001.mp3", "v2"}});
  app.clear_events();
  auto second = ap::import_audio_zip(app, zip.string());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(read_file(app.library() / "cantado" / "001.mp3"), "v2");
  EXPECT_EQ(read_file(app.library() / "acapella" / "001.mp3"), "a1");
  EXPECT_TRUE(fs::is_regular_file(zip));
  EXPECT_EQ(second->total_count, 2u);

  const auto events = app.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().payload["stage"], "extracting");
  EXPECT_EQ(events.back().payload.dump(),
            R"({"stage":"done","processed":2,"total":2,"message":"Audios importados correctamente para uso sin internet."})");
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}

struct ImportFailureCase {
  const char* label;
  std::string expected_prefix;
  friend void PrintTo(const ImportFailureCase& c, std::ostream* os) { *os << c.label; }
};
class ImportFailure : public ::testing::TestWithParam<ImportFailureCase> {};
TEST_P(ImportFailure, FailsWithItsTextAndFreesTheFlag) {
  FakeAppHandle app;
  const std::string label = GetParam().label;
  std::string path;
  if (label == "missing") {
    path = (app.root() / "nada.zip").string();
  } else if (label == "empty_argument") {
    path = "";
  } else if (label == "folder") {
    fs::create_directories(app.root() / "carpeta.zip");
    path = (app.root() / "carpeta.zip").string();
  } else if (label == "not_a_zip") {
    write_file(app.root() / "texto.zip", "hola");
    path = (app.root() / "texto.zip").string();
  } else if (label == "no_tracks") {
    path = write_zip(app.root() / "t.zip", {{"notas/leeme.txt", "x"}}).string();
  } else if (label == "data_dir_unknown") {
    path = write_zip(app.root() / "p.zip", {{"cantado/001.mp3", "x"}}).string();
    app.data_error = "sin HOME";
  }
  auto r = ap::import_audio_zip(app, path);
  ASSERT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with(GetParam().expected_prefix)) << r.error();
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  EXPECT_TRUE(app.events_of_stage("done").empty());
}
INSTANTIATE_TEST_SUITE_P(
    Table, ImportFailure,
    ::testing::Values(
        ImportFailureCase{"missing", kZipMissing}, ImportFailureCase{"empty_argument", kZipMissing},
        ImportFailureCase{"folder", kZipMissing},
        ImportFailureCase{"not_a_zip", "Archivo ZIP invalido: no es un archivo ZIP"},
        ImportFailureCase{"no_tracks",
                          "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/."},
        ImportFailureCase{"data_dir_unknown", "No se pudo resolver app_data_dir: sin HOME"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Import, FollowsALinkToTheArchive) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "real.zip", {{"cantado/001.mp3", "x"}});
  fs::create_symlink(zip, app.root() / "link.zip");
  EXPECT_TRUE(ap::import_audio_zip(app, (app.root() / "link.zip").string()));
}

TEST(Import, RefusedWhileAnotherTaskHoldsTheFlag) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "p.zip", {{"cantado/001.mp3", "x"}});
  {
    auto holder = ap::BusyGuard::acquire();
    ASSERT_TRUE(holder);
    auto r = ap::import_audio_zip(app, zip.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r), kBusy);
    EXPECT_TRUE(ap::AUDIO_TASK_ACTIVE.load()) << "the holder keeps the flag";
    EXPECT_FALSE(fs::exists(app.library()));
    EXPECT_TRUE(app.events().empty());
  }
  EXPECT_TRUE(ap::import_audio_zip(app, zip.string()));
}

// ---- reading tracks ----

TEST(ReadTrackKeys, FallbackKeyAndLastComponent) {
  using ap::detail::fallback_key;
  using ap::detail::last_component;
  EXPECT_EQ(fallback_key("7.mp3"), "007");
  EXPECT_EQ(fallback_key("07.mp3"), "007");
  EXPECT_EQ(fallback_key("0007 - Title.mp3"), "007");
  EXPECT_EQ(fallback_key("613 - Title.mp3"), "613");
  EXPECT_EQ(fallback_key("1234.mp3"), "1234");
  EXPECT_EQ(fallback_key("00000000000000000007.mp3"), "007");
  EXPECT_EQ(fallback_key("4294967295.mp3"), "4294967295");
  EXPECT_EQ(fallback_key("4294967296.mp3"), std::nullopt);
  EXPECT_EQ(fallback_key("Title.mp3"), std::nullopt);
  EXPECT_EQ(fallback_key(""), std::nullopt);

  EXPECT_EQ(last_component("../../secret.mp3"), "secret.mp3");
  EXPECT_EQ(last_component("a/b.mp3/"), "b.mp3");
  EXPECT_EQ(last_component("a/b.mp3/."), "b.mp3");
  EXPECT_EQ(last_component("..\\x.mp3"), "..\\x.mp3");
  for (const char* invalid : {"", "/", ".", "..", "a/..", "./", "//"}) {
    EXPECT_EQ(last_component(invalid), std::nullopt) << invalid;
  }
}

struct ReadCase {
  const char* label;
  std::string rendition, filename;
  std::string expected;  // the bytes, or the error text when it starts with '!'
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};
class ReadTrack : public ::testing::TestWithParam<ReadCase> {};
TEST_P(ReadTrack, ReturnsBytesOrItsErrorText) {
  FakeAppHandle app;
  const auto lib = app.library();
  write_file(lib / "cantado" / "007 - Title.mp3", "cantado-7");
  write_file(lib / "cantado" / "0051.mp3", "cantado-51");
  write_file(lib / "cantado" / "secret.mp3", "cantado-secret");
  write_file(lib / "cantado" / "012.mp3", "cantado-12");
  write_file(lib / "instrumental" / "007.mp3", "instrumental-7");
  write_file(lib / "acapella" / "007.mp3", "acapella-7");
  write_file(lib / "cantado" / "020.txt", "not a track");
  fs::create_directories(lib / "cantado" / "030.mp3");
  write_file(app.root() / "secret.mp3", "outside");

  std::string expected = GetParam().expected;
  const bool fails = expected.starts_with("!");
  if (fails) {
    expected.erase(0, 1);
    const auto pos = expected.find("<lib>");
    if (pos != std::string::npos) expected.replace(pos, 5, lib.string());
  }
  // The command answers from the opened track.
  auto opened = ap::open_hymn_audio(app, GetParam().rendition, GetParam().filename);
  if (fails) {
    ASSERT_FALSE(opened);
    EXPECT_EQ(error_text(opened), expected);
  } else {
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->size, expected.size());
    EXPECT_EQ(rest_of(opened->fd.get()), expected);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTrack,
    ::testing::Values(
        ReadCase{"exact_name", "cantado", "012.mp3", "cantado-12"},
        ReadCase{"type_upper_case", "INSTRUMENTAL", "007.mp3", "instrumental-7"},
        ReadCase{"type_mixed_case", "AcaPella", "007.mp3", "acapella-7"},
        ReadCase{"misspelt_type_reads_cantado", "Acapela", "7.mp3", "cantado-7"},
        ReadCase{"empty_type_reads_cantado", "", "12.mp3", "cantado-12"},
        ReadCase{"directory_part_dropped", "cantado", "../../secret.mp3", "cantado-secret"},
        ReadCase{"fallback_key", "Cantado", "7.mp3", "cantado-7"},
        ReadCase{"fallback_prefix_match", "cantado", "5.mp3", "cantado-51"},
        ReadCase{"dot_dot_invalid", "cantado", "..", "!Nombre de archivo invalido"},
        ReadCase{"empty_invalid", "cantado", "", "!Nombre de archivo invalido"},
        ReadCase{"slash_invalid", "cantado", "/", "!Nombre de archivo invalido"},
        ReadCase{"missing_title", "cantado", "Title.mp3", "!Archivo no encontrado: <lib>/cantado/Title.mp3"},
        ReadCase{"key_without_match", "cantado", "99.mp3", "!Archivo no encontrado: <lib>/cantado/99.mp3"},
        ReadCase{"key_only_non_mp3", "cantado", "20.mp3", "!Archivo no encontrado: <lib>/cantado/20.mp3"},
        ReadCase{"folder_is_not_a_track", "cantado", "030.mp3", "!Archivo no encontrado: <lib>/cantado/030.mp3"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadTrack, EmptyLibraryFailsBeforeLookingAtTheName) {
  FakeAppHandle app;
  for (const char* name : {"007.mp3", "..", ""}) {
    auto r = read_hymn_audio(app, "cantado", name);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r), "Audios locales no disponibles");
  }
}

TEST(ReadTrack, ReadsFromTheActiveAlternativeLibrary) {
  FakeAppHandle app;
  orvela::test::make_library(app.resource() / "orvela", 2);
  write_file(app.resource() / "orvela" / "acapella" / "005.mp3", "from-resource");
  auto r = read_hymn_audio(app, "acapella", "5.mp3");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(as_text(*r), "from-resource");
}

TEST(ReadTrack, IgnoresTheBusyFlagAndWritesNothing) {
  FakeAppHandle app;
  write_file(app.library() / "cantado" / "001.mp3", "abc");
  const auto before = tree(app.root());
  auto holder = ap::BusyGuard::acquire();
  ASSERT_TRUE(holder);
  auto r = read_hymn_audio(app, "cantado", "1.mp3");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(as_text(*r), "abc");
  EXPECT_EQ(tree(app.root()), before);
  EXPECT_TRUE(app.events().empty());
}

TEST(ReadTrack, ReturnsEveryByteOfALargeTrack) {
  FakeAppHandle app;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) & 0xFF);
  write_file(app.library() / "instrumental" / "100.mp3", bytes);
  auto opened = ap::open_hymn_audio(app, "instrumental", "100.mp3");
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->size, bytes.size());
  EXPECT_EQ(rest_of(opened->fd.get()), bytes);
}

TEST(ReadTrack, UnresolvableDataDir) {
  FakeAppHandle app;
  app.data_error = "sin HOME";
  auto r = read_hymn_audio(app, "cantado", "1.mp3");
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "No se pudo resolver app_data_dir: sin HOME");
}
