// Library layout and status: counting tracks, choosing the active library, the records sent
// to the UI, the busy flag and progress events.

#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

TEST(AudioRecords, StatusIsSentAsTheFixtureThePageTestsRead) {
  // Every field, in order, with the same values: the UI's tests check the same file.
  const auto fixture = nlohmann::ordered_json::parse(read_file(contract_file("audio-status.json")));
  ap::AudioStatus s{false, 613, 613, 12, 1238, 4127501312, "/home/ana/.local/share/org.orvela.Zorvana/orvela",
                    std::string("/home/ana/Descargas/orvela-audios.zip")};
  EXPECT_EQ(nlohmann::ordered_json(s).dump(), fixture.dump());
  s.found_download_zip.reset();
  EXPECT_TRUE(nlohmann::ordered_json(s)["foundDownloadZip"].is_null());
}

TEST(AudioRecords, ProgressSerialisesEveryFieldInOrder) {
  ap::AudioProgress p{"extracting", 5, 10, "Extrayendo audios (3 pistas)..."};
  EXPECT_EQ(nlohmann::ordered_json(p).dump(),
            R"({"stage":"extracting","processed":5,"total":10,"message":"Extrayendo audios (3 pistas)..."})");
}

TEST(AudioRecords, PathTextReplacesInvalidUtf8) {
  EXPECT_EQ(ap::path_text(fs::path("/tmp/m\xFFsica")), "/tmp/m\xEF\xBF\xBDsica");
}

// ---- counting one folder ----

TEST(CountMp3, CountsOnlyNonEmptyRegularMp3FilesDirectlyInside) {
  TempDir dir;
  const auto d = dir.path();
  write_file(d / "001.mp3", "");           // empty: not counted, adds 0 bytes
  write_file(d / "002.MP3", "abcd");       // upper-case extension counts
  write_file(d / "004.Mp3", "ab");         // mixed case counts
  write_file(d / "005.mp3.part", "xxxxx");
  write_file(d / "006.mpeg", "xxxxx");
  write_file(d / ".mp3", "xxxxx");         // no extension at all
  write_file(d / "007.mp33", "xxxxx");
  write_file(d / "sub" / "008.mp3", "xxxxx");
  write_file(d / "cantado_001.mp3.3.tmp", "xxxxx");
  fs::create_directory(d / "dir.mp3");
  fs::create_symlink(d / "002.MP3", d / "003.mp3");  // a link is not a track
  EXPECT_EQ(ap::count_mp3_in_dir(d), std::make_pair(std::uint64_t{2}, std::uint64_t{6}));
}

TEST(CountMp3, UnreadableFolderCountsNothing) {
  TempDir dir;
  EXPECT_EQ(ap::count_mp3_in_dir(dir.path() / "missing"), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
  write_file(dir.path() / "file", "x");
  EXPECT_EQ(ap::count_mp3_in_dir(dir.path() / "file"), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
}

struct ReadyCase {
  int cantado, instrumental, acapella;
  bool ready;
  friend void PrintTo(const ReadyCase& c, std::ostream* os) { *os << c.cantado << "/" << c.instrumental << "/" << c.acapella; }
};
class ReadyRule : public ::testing::TestWithParam<ReadyCase> {};
TEST_P(ReadyRule, EachFolderNeedsSixHundred) {
  TempDir dir;
  const auto& c = GetParam();
  make_tracks(dir.path() / "cantado", c.cantado);
  make_tracks(dir.path() / "instrumental", c.instrumental);
  make_tracks(dir.path() / "acapella", c.acapella);
  const auto s = ap::inspect_orvela_dir(dir.path());
  EXPECT_EQ(s.ready, c.ready);
  EXPECT_EQ(s.cantado_count, static_cast<std::uint64_t>(c.cantado));
  EXPECT_EQ(s.total_count, static_cast<std::uint64_t>(c.cantado + c.instrumental + c.acapella));
  EXPECT_EQ(s.installed_bytes, s.total_count * 3);
  EXPECT_EQ(s.target_dir, dir.path().string());
  EXPECT_FALSE(s.found_download_zip);
}
INSTANTIATE_TEST_SUITE_P(Table, ReadyRule,
                         ::testing::Values(ReadyCase{600, 600, 600, true},
                                           ReadyCase{613, 613, 613, true},
                                           ReadyCase{600, 599, 600, false},
                                           ReadyCase{613, 613, 0, false},
                                           ReadyCase{0, 0, 0, false}));

// ---- choosing the active library ----

enum class Winner { primary, local, resource };
struct CandidateCase {
  const char* label;
  int primary, local, resource;  // tracks in the library; -1: the directory does not exist
  Winner winner;
  friend void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.label; }
};
class ActiveLibrary : public ::testing::TestWithParam<CandidateCase> {};
TEST_P(ActiveLibrary, PicksReadyThenLargestThenEarliest) {
  FakeAppHandle app;
  app.use_separate_local_dir();
  const auto& c = GetParam();
  auto fill = [](const fs::path& lib, int total) {
    if (total < 0) return;
    fs::create_directories(lib);
    make_tracks(lib / "cantado", total - 2 * (total / 3));
    make_tracks(lib / "instrumental", total / 3);
    make_tracks(lib / "acapella", total / 3);
  };
  fill(app.library(), c.primary);
  fill(app.local() / "orvela", c.local);
  fill(app.resource() / "orvela", c.resource);
  auto s = ap::resolve_active_status(app);
  ASSERT_TRUE(s) << s.error();
  const fs::path expected = c.winner == Winner::primary ? app.library()
                            : c.winner == Winner::local ? app.local() / "orvela"
                                                        : app.resource() / "orvela";
  EXPECT_EQ(s->target_dir, expected.string());
}
INSTANTIATE_TEST_SUITE_P(
    Table, ActiveLibrary,
    ::testing::Values(
        CandidateCase{"ten_vs_ready_resource", 10, -1, 1839, Winner::resource},
        CandidateCase{"ten_vs_nine_hundred", 10, -1, 900, Winner::resource},
        CandidateCase{"ten_vs_ten_primary_first", 10, -1, 10, Winner::primary},
        CandidateCase{"ready_primary_beats_ready_resource", 1800, -1, 1839, Winner::primary},
        CandidateCase{"local_before_resource_on_tie", 0, 15, 15, Winner::local},
        CandidateCase{"larger_local", 3, 21, 9, Winner::local},
        CandidateCase{"ready_local_beats_larger_partial", 1799, 1800, -1, Winner::local},
        CandidateCase{"nothing_anywhere", -1, -1, -1, Winner::primary},
        CandidateCase{"empty_primary_empty_resource", 0, -1, 0, Winner::primary}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ActiveLibrary, EmptyEverywhereDescribesPrimaryWithoutCreatingIt) {
  FakeAppHandle app;
  const auto before = orvela::test::tree(app.root());
  auto s = ap::get_audio_status(app);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->ready);
  EXPECT_EQ(s->total_count, 0u);
  EXPECT_EQ(s->installed_bytes, 0u);
  EXPECT_EQ(s->target_dir, app.library().string());
  EXPECT_EQ(orvela::test::tree(app.root()), before);
}

TEST(ActiveLibrary, UnresolvableCandidatesAreSkipped) {
  FakeAppHandle app;
  app.use_separate_local_dir();
  app.local_error = "sin carpeta local";
  app.resource_error = "sin recursos";
  make_library(app.library(), 2);
  auto s = ap::resolve_active_status(app);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->total_count, 6u);
}

TEST(ActiveLibrary, UnresolvableDataDirIsTheError) {
  FakeAppHandle app;
  app.data_error = "HOME no definido";
  auto s = ap::get_audio_status(app);
  ASSERT_FALSE(s);
  EXPECT_EQ(error_text(s), "No se pudo resolver app_data_dir: HOME no definido");
  EXPECT_EQ(error_text(ap::app_orvela_dir(app)), "No se pudo resolver app_data_dir: HOME no definido");
}

struct ZipLookupCase {
  const char* label;
  int primary, resource;
  friend void PrintTo(const ZipLookupCase& c, std::ostream* os) { *os << c.label; }
};
class DownloadedArchive : public ::testing::TestWithParam<ZipLookupCase> {};
TEST_P(DownloadedArchive, ReportedInEveryStatus) {
  FakeAppHandle app;
  make_library(app.library(), GetParam().primary);
  if (GetParam().resource > 0) make_library(app.resource() / "orvela", GetParam().resource);
  write_file(app.downloads() / "orvela-audios.zip", "PK");
  auto s = ap::resolve_active_status(app);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->found_download_zip, (app.downloads() / "orvela-audios.zip").string());
}
INSTANTIATE_TEST_SUITE_P(Table, DownloadedArchive,
                         ::testing::Values(ZipLookupCase{"ready_primary", 600, 0},
                                           ZipLookupCase{"empty_primary", 0, 0},
                                           ZipLookupCase{"partial_primary", 3, 0},
                                           ZipLookupCase{"alternative_wins", 1, 600},
                                           ZipLookupCase{"partial_alternative", 1, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DownloadedArchive, FolderOrMissingDownloadsIsNotReported) {
  FakeAppHandle app;
  fs::create_directories(app.downloads() / "orvela-audios.zip");
  EXPECT_FALSE(ap::resolve_active_status(app)->found_download_zip);
  app.download_error = "sin user-dirs";
  EXPECT_FALSE(ap::resolve_active_status(app)->found_download_zip);
}

// ---- busy flag ----

TEST(BusyFlag, SecondAcquireFailsAndFlagReturnsOnEveryExit) {
  ASSERT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  {
    auto first = ap::BusyGuard::acquire();
    ASSERT_TRUE(first);
    EXPECT_TRUE(ap::AUDIO_TASK_ACTIVE.load());
    auto second = ap::BusyGuard::acquire();
    ASSERT_FALSE(second);
    EXPECT_EQ(error_text(second), "Ya hay una descarga o importacion de audios en curso.");
    // The refused caller leaves the flag with its holder.
    EXPECT_TRUE(ap::AUDIO_TASK_ACTIVE.load());
    auto moved = std::move(*first);
    EXPECT_TRUE(ap::AUDIO_TASK_ACTIVE.load());
  }
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());

  // A task that unwinds (the C++ form of a dropped task) gives the flag back too.
  EXPECT_THROW(
      {
        auto guard = ap::BusyGuard::acquire();
        ASSERT_TRUE(guard);
        throw std::runtime_error("task dropped");
      },
      std::runtime_error);
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}

TEST(BusyFlag, StatusIgnoresTheFlag) {
  FakeAppHandle app;
  auto guard = ap::BusyGuard::acquire();
  ASSERT_TRUE(guard);
  EXPECT_TRUE(ap::get_audio_status(app));
}

// ---- progress events ----

TEST(Progress, EmitsOneProgressEventAndIgnoresDeliveryFailure) {
  FakeAppHandle app;
  app.emit_fails = true;
  ap::emit_progress(app, "downloading", 3, 9, "Descargando audios: 0 MB / 0 MB");
  const auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "audio-pack://progress");
  EXPECT_EQ(events[0].payload.dump(),
            R"({"stage":"downloading","processed":3,"total":9,"message":"Descargando audios: 0 MB / 0 MB"})");
}

TEST(Progress, ThrowingChannelDoesNotStopTheTask) {
  struct ThrowingApp : FakeAppHandle {
    std::expected<void, std::string> emit(std::string_view, const nlohmann::ordered_json&) override {
      throw std::runtime_error("channel closed");
    }
  } app;
  EXPECT_NO_THROW(ap::emit_progress(app, "done", 1, 1, "x"));
}
