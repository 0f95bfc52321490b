// Archive extraction: which entries become tracks and where, the failure texts and what each
// failure leaves behind, progress events, and hostile archives.

#include <atomic>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {

// The temporary name this process writes for `track` ("cantado_001.mp3"), the archive's entry
// `index`, until it takes its place.
std::string temporary_of(const std::string& track, int index, pid_t owner = ::getpid()) {
  return track + "." + std::to_string(index) + "." + std::to_string(owner) + ".tmp";
}

// A process id nobody has: a child that has ended and been waited for.
pid_t dead_process() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Files below the library, without the three rendition folders themselves.
std::set<std::string> library_files(const fs::path& library) {
  std::set<std::string> out;
  for (const auto& p : tree(library)) {
    if (p != "cantado" && p != "instrumental" && p != "acapella") out.insert(p);
  }
  return out;
}

// Every path under `root` outside `library`, its parents and the archives' folder.
std::set<std::string> outside(const fs::path& root, const fs::path& library) {
  std::set<std::string> out;
  const auto lib = fs::relative(library, root).string();
  for (const auto& p : tree(root)) {
    if (p.starts_with("archives")) continue;
    if (p == lib || p.starts_with(lib + "/") || lib.starts_with(p + "/")) continue;
    out.insert(p);
  }
  return out;
}

void le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One deflated entry whose ZIP64 fields declare `declared` bytes; the data is an empty
// deflate stream. Written by hand: no writer produces such a size without the data.
std::string zip64_entry_declaring(const std::string& name, std::uint64_t declared) {
  const std::string data("\x03\x00", 2);
  std::string extra;
  le(extra, 0x0001, 2);
  le(extra, 16, 2);
  le(extra, declared, 8);
  le(extra, data.size(), 8);
  std::string zip;
  le(zip, 0x04034b50, 4);
  le(zip, 45, 2);
  le(zip, 0, 2);
  le(zip, 8, 2);
  le(zip, 0, 4);  // time, date
  le(zip, 0, 4);  // crc
  le(zip, 0xFFFFFFFF, 4);
  le(zip, 0xFFFFFFFF, 4);
  le(zip, name.size(), 2);
  le(zip, extra.size(), 2);
  zip += name + extra + data;
  const std::size_t cd_offset = zip.size();
  le(zip, 0x02014b50, 4);
  le(zip, 0x032D, 2);
  le(zip, 45, 2);
  le(zip, 0, 2);
  le(zip, 8, 2);
  le(zip, 0, 4);
  le(zip, 0, 4);
  le(zip, 0xFFFFFFFF, 4);
  le(zip, 0xFFFFFFFF, 4);
  le(zip, name.size(), 2);
  le(zip, extra.size(), 2);
  le(zip, 0, 2);  // comment
  le(zip, 0, 2);  // disk
  le(zip, 0, 2);  // internal attributes
  le(zip, 0, 4);  // external attributes
  le(zip, 0, 4);  // local header offset
  zip += name + extra;
  const std::size_t cd_size = zip.size() - cd_offset;
  le(zip, 0x06054b50, 4);
  le(zip, 0, 4);
  le(zip, 1, 2);
  le(zip, 1, 2);
  le(zip, cd_size, 4);
  le(zip, cd_offset, 4);
  le(zip, 0, 2);
  return zip;
}

}  // namespace

// ---- placement ----

struct PlacementCase {
  const char* label;
  std::string entry;
  std::string destination;  // relative to the library; empty: skipped
  zip_flags_t flags = ZIP_FL_ENC_GUESS;
  friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.label; }
};
class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, EntryLandsInItsRenditionFolderOrIsSkipped) {
  FakeAppHandle app;
  const auto& c = GetParam();
  const fs::path zip = app.root() / "archives" / "pack.zip";
  {
    ZipWriter w(zip);
    w.add("cantado/anchor.mp3", "anchor");
    if (!c.entry.empty() && (c.entry.back() == '/')) {
      w.add_dir(c.entry);
    } else {
      w.add(c.entry, "track-bytes", false, c.flags);
    }
    w.close();
  }
  const auto before_outside = outside(app.root(), app.library());
  auto result = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_TRUE(result) << result.error();

  std::set<std::string> expected{"cantado/anchor.mp3"};
  if (!c.destination.empty()) expected.insert(c.destination);
  EXPECT_EQ(library_files(app.library()), expected);
  if (!c.destination.empty()) EXPECT_EQ(read_file(app.library() / c.destination), "track-bytes");
  EXPECT_EQ(outside(app.root(), app.library()), before_outside);
  EXPECT_TRUE(fs::exists(zip));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        PlacementCase{"capitalised_folder", "Cantado/001.mp3", "cantado/001.mp3"},
        PlacementCase{"nested_pack_folder", "orvela-audios/instrumental/002.MP3", "instrumental/002.MP3"},
        PlacementCase{"below_rendition", "acapella/sub/003.mp3", ""},
        PlacementCase{"hidden_name", "cantado/._001.mp3", ""}, PlacementCase{"not_mp3", "cantado/readme.txt", ""},
        PlacementCase{"folder_entry", "cantado/", ""}, PlacementCase{"parent_prefix", "../cantado/001.mp3", ""},
        PlacementCase{"absolute", "/cantado/001.mp3", ""},
        PlacementCase{"first_match_decides", "cantado/instrumental/001.mp3", ""},
        PlacementCase{"deep_title", "pack/Instrumental/001 - Title.mp3", "instrumental/001 - Title.mp3"},
        PlacementCase{"dot_parts_dropped", "./cantado/./004.mp3", "cantado/004.mp3"},
        PlacementCase{"parent_inside", "cantado/a/../005.mp3", ""},
        PlacementCase{"backslash_separates_without_slash", "orvela-audios\\cantado\\006.mp3", "cantado/006.mp3"},
        PlacementCase{"backslash_drive", "C:\\pack\\Acapella\\010.mp3", "acapella/010.mp3"},
        PlacementCase{"backslash_parent", "..\\cantado\\011.mp3", ""},
        PlacementCase{"backslash_absolute_ish", "\\cantado\\012.mp3", "cantado/012.mp3"},
        PlacementCase{"backslash_below_rendition", "cantado\\sub\\013.mp3", ""},
        // flagged UTF-8 "cantado\\canción.mp3": the flag says the name is exact, one component
        PlacementCase{"backslash_in_flagged_name", "cantado\\canci\xC3\xB3n.mp3", "", ZIP_FL_ENC_UTF_8},
        PlacementCase{"backslash_folder_entry", "cantado\\", ""},
        PlacementCase{"backslash_dots_hidden", "cantado/..\\..\\x.mp3", ""},
        PlacementCase{"backslash_plain_name", "cantado/a\\..\\..\\x.mp3", "cantado/a\\..\\..\\x.mp3"},
        PlacementCase{"upper_case_everything", "ACAPELLA/007.Mp3", "acapella/007.Mp3"},
        PlacementCase{"bare_rendition_name", "cantado", ""}, PlacementCase{"only_extension", "cantado/.mp3", ""},
        PlacementCase{"no_dot", "cantado/mp3", ""}, PlacementCase{"part_file", "cantado/008.mp3.part", ""},
        PlacementCase{"windows_drive", "C:/pack/acapella/009.mp3", "acapella/009.mp3"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- names: UTF-8 flag, otherwise code page 437 ----

struct NameCase {
  const char* label;
  std::string stored;
  zip_flags_t flags;
  std::string installed;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }
};
class NameDecoding : public ::testing::TestWithParam<NameCase> {};
TEST_P(NameDecoding, FollowsTheUtf8FlagElseCodePage437) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "names.zip";
  const std::string& stored = GetParam().stored;
  if (GetParam().flags == ZIP_FL_ENC_CP437) {
    // The writer refuses unflagged names that read as UTF-8: store an ASCII stand-in of the
    // same length (written without the flag) and put the bytes in place afterwards.
    const std::string stand_in(stored.size(), 'Q');
    write_zip(zip, {{stand_in, "bytes"}});
    std::string bytes = read_file(zip);
    for (std::size_t at : orvela::test::find_all(bytes, stand_in)) bytes.replace(at, stored.size(), stored);
    write_file(zip, bytes);
  } else {
    ZipWriter w(zip);
    w.add(stored, "bytes", false, GetParam().flags);
    w.close();
  }
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  EXPECT_EQ(library_files(app.library()), std::set<std::string>{GetParam().installed});
}
INSTANTIATE_TEST_SUITE_P(
    Table, NameDecoding,
    ::testing::Values(
        // flagged UTF-8 "cantado/canción.mp3"
        NameCase{"utf8_flag", "cantado/canci\xC3\xB3n.mp3", ZIP_FL_ENC_UTF_8, "cantado/canci\xC3\xB3n.mp3"},
        // CP437 0xA2 is "ó"
        NameCase{"cp437", "cantado/canci\xA2n.mp3", ZIP_FL_ENC_CP437, "cantado/canci\xC3\xB3n.mp3"},
        // unflagged but valid UTF-8, decomposed as macOS writes it: "o" + U+0301 becomes "ó"
        NameCase{"unflagged_nfd", "cantado/001 - Cancio\xCC\x81n.mp3", ZIP_FL_ENC_CP437,
                 "cantado/001 - Canci\xC3\xB3n.mp3"},
        NameCase{"unflagged_nfc",
                 "cantado/002 - \xC3\x91"
                 "and\xC3\xBA.mp3",
                 ZIP_FL_ENC_CP437,
                 "cantado/002 - \xC3\x91"
                 "and\xC3\xBA.mp3"},
        // 0x81 0xA4 cannot be UTF-8: code page 437 "üñ"
        NameCase{"unflagged_not_utf8", "cantado/\x81\xA4.mp3", ZIP_FL_ENC_CP437, "cantado/\xC3\xBC\xC3\xB1.mp3"},
        // the flag wins even over decomposed text: the name is kept as stored
        NameCase{"flagged_nfd_kept", "cantado/Cancio\xCC\x81n.mp3", ZIP_FL_ENC_UTF_8, "cantado/Cancio\xCC\x81n.mp3"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NameDecoding, UnflaggedNamesThatReadAsUtf8AreTakenAsUtf8) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "names.zip";
  write_zip(zip, {{"cantado/QQ.mp3", "bytes"}});  // ASCII: stored without the UTF-8 flag
  std::string bytes = read_file(zip);
  for (std::size_t at : orvela::test::find_all(bytes, "cantado/QQ.mp3")) {
    bytes[at + 8] = '\xC3';
    bytes[at + 9] = '\xB3';
  }
  write_file(zip, bytes);
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  // In code page 437 0xC3 0xB3 would be the box-drawing characters U+251C and U+2502.
  EXPECT_EQ(library_files(app.library()), std::set<std::string>{"cantado/\xC3\xB3.mp3"});
}

// ---- what gets written, and how ----

// Files left by an extraction whose process was killed go at the start of the next one (also
// the names older versions wrote, without the process); those of a process still running (another
// copy of the program, installing right now) and files that only look alike stay.
TEST(Extract, TemporaryFilesOfAKilledRunAreRemovedAndLookAlikesKept) {
  FakeAppHandle app;
  const pid_t gone = dead_process();
  const pid_t running = ::getppid();
  const std::set<std::string> stale = {"cantado_001.mp3.0.tmp", "acapella_x y.MP3.12.tmp", "instrumental_a_b.mp3.7.tmp",
                                       temporary_of("cantado_002.mp3", 3, gone),
                                       temporary_of("acapella_x.MP3", 14, gone)};
  const std::set<std::string> kept = {"notes.tmp",
                                      "cantado_001.mp3.tmp",
                                      "cantado_.1.tmp",
                                      "cantado_.mp3.2.tmp",
                                      "cantado_001.mp3.1a.tmp",
                                      "otro_001.mp3.3.tmp",
                                      "cantado_001.mp3.4.tmpx",
                                      "cantado_001.txt.6.tmp",
                                      temporary_of("cantado_003.mp3", 5, running),
                                      temporary_of("cantado_004.mp3", 6),
                                      "cantado_005.mp3.7.0.tmp",
                                      "cantado_006.mp3.8.x1.tmp"};
  for (const auto& name : stale) write_file(app.library() / name, "partial");
  for (const auto& name : kept) write_file(app.library() / name, "mine");
  fs::create_directories(app.library() / "cantado_dir.mp3.5.tmp");
  const fs::path zip = app.root() / "archives" / "pack.zip";
  write_zip(zip, {{"otro/acapella/999.mp3", "otro"}});

  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  std::set<std::string> expected = kept;
  expected.insert("acapella/999.mp3");
  expected.insert("cantado_dir.mp3.5.tmp");
  EXPECT_EQ(library_files(app.library()), expected);
}

TEST(Extract, LaterEntryWithSameDestinationReplacesAndBothCount) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "archives" / "dup.zip",
                       {{"cantado/001.mp3", "first"}, {"pack/Cantado/001.mp3", "second"}});
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  EXPECT_EQ(read_file(app.library() / "cantado" / "001.mp3"), "second");
  EXPECT_EQ(library_files(app.library()), std::set<std::string>{"cantado/001.mp3"});
  const auto events = app.events_of_stage("extracting");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().payload["message"], "Extrayendo audios (2 pistas)...");
}

TEST(Extract, ReplacesExistingTracksAndKeepsOnesTheArchiveLacks) {
  FakeAppHandle app;
  write_file(app.library() / "cantado" / "001.mp3", "old");
  write_file(app.library() / "cantado" / "999.mp3", "mine");
  auto zip = write_zip(app.root() / "archives" / "p.zip", {{"cantado/001.mp3", "new"}});
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  EXPECT_EQ(read_file(app.library() / "cantado" / "001.mp3"), "new");
  EXPECT_EQ(read_file(app.library() / "cantado" / "999.mp3"), "mine");
  EXPECT_EQ(library_files(app.library()), (std::set<std::string>{"cantado/001.mp3", "cantado/999.mp3"}));
}

TEST(Extract, ReadersAlwaysSeeAWholeTrackWhileItIsReplaced) {
  FakeAppHandle app;
  const std::string a(64 * 1024, 'a');
  const std::string b(64 * 1024, 'b');
  write_file(app.library() / "cantado" / "001.mp3", a);
  std::vector<Entry> entries;
  for (int i = 0; i < 60; ++i) entries.push_back({"p" + std::to_string(i) + "/cantado/001.mp3", i % 2 ? a : b});
  auto zip = write_zip(app.root() / "archives" / "swap.zip", entries);

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    const auto track = app.library() / "cantado" / "001.mp3";
    while (!done.load()) {
      const auto bytes = read_file(track);
      if (bytes != a && bytes != b) ++torn;
    }
  });
  auto result = ap::extract_zip_into_dir(app, zip, app.library());
  done = true;
  reader.join();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(torn.load(), 0);
}

TEST(Extract, ProgressStartsWithEntryCountAndEndsOnTheLastTrack) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "archives" / "p.zip",
                       {{"cantado/", ""}, {"cantado/001.mp3", "1"}, {"instrumental/001.mp3", "2"}});
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  const auto events = app.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().payload.dump(),
            R"({"stage":"extracting","processed":0,"total":3,"message":"Extrayendo pistas de audio..."})");
  EXPECT_EQ(events.back().payload.dump(),
            R"({"stage":"extracting","processed":3,"total":3,"message":"Extrayendo audios (2 pistas)..."})");
  for (const auto& e : events) EXPECT_EQ(e.name, "audio-pack://progress");
}

TEST(Extract, TrailingSkippedEntriesLeaveNoFinalEvent) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "archives" / "p.zip", {{"cantado/001.mp3", "1"}, {"cantado/notes.txt", "n"}});
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  for (const auto& e : app.events()) {
    EXPECT_LT(e.payload["processed"].get<std::uint64_t>(), 2u) << e.payload.dump();
  }
}

TEST(Extract, ProgressIsThrottledTo120Milliseconds) {
  FakeAppHandle app;
  std::vector<Entry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({"cantado/" + std::to_string(i) + ".mp3", "x"});
  auto zip = write_zip(app.root() / "archives" / "many.zip", entries);
  ASSERT_TRUE(ap::extract_zip_into_dir(app, zip, app.library()));
  const auto events = app.events();
  ASSERT_GE(events.size(), 2u);
  // The gap rule holds between consecutive track events except for the forced last one.
  for (std::size_t i = 2; i + 1 < events.size(); ++i) {
    // Recorded after the fact, so allow for scheduling delays; without the throttle the
    // gaps would be a few milliseconds.
    EXPECT_GE(events[i].at - events[i - 1].at, std::chrono::milliseconds(70));
  }
  EXPECT_EQ(events.back().payload["processed"], 300);
  EXPECT_EQ(events.back().payload["message"], "Extrayendo audios (300 pistas)...");
}

// ---- failures ----

TEST(ExtractFailure, MissingArchiveCannotBeOpened) {
  FakeAppHandle app;
  auto r = ap::extract_zip_into_dir(app, app.root() / "nope.zip", app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "No se pudo abrir el archivo ZIP: No such file or directory");
  EXPECT_FALSE(fs::exists(app.library()));
}

TEST(ExtractFailure, NotAZipCreatesNoFolder) {
  FakeAppHandle app;
  write_file(app.root() / "archives" / "fake.zip", "this is plain text, not an archive\n");
  auto r = ap::extract_zip_into_dir(app, app.root() / "archives" / "fake.zip", app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "Archivo ZIP invalido: no es un archivo ZIP");
  EXPECT_FALSE(fs::exists(app.library()));
  EXPECT_TRUE(app.events().empty());
}

TEST(ExtractFailure, OnlyFoldersAndTextLeavesEmptyRenditionFolders) {
  FakeAppHandle app;
  auto zip = write_zip(app.root() / "archives" / "t.zip",
                       {{"cantado/", ""}, {"instrumental/readme.txt", "hola"}, {"notes.txt", "x"}});
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), kNoTracks);
  EXPECT_EQ(tree(app.library()), (std::set<std::string>{"cantado", "instrumental", "acapella"}));
}

TEST(ExtractFailure, EmptyArchiveHasNoTracks) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "empty.zip";
  // The smallest valid archive: an end-of-central-directory record alone.
  write_file(zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), kNoTracks);
}

TEST(ExtractFailure, EncryptedEntryStopsAfterEarlierEntries) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "enc.zip";
  {
    ZipWriter w(zip);
    w.add("cantado/000.mp3", "0");
    w.add("cantado/001.mp3", "1");
    w.add("cantado/readme.txt", "2");
    w.add("acapella/003.mp3", "3");
    w.encrypt(w.add("cantado/004.mp3", "4"));
    w.add("cantado/005.mp3", "5");
    w.close();
  }
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "Error leyendo entrada #4 del ZIP: la entrada está cifrada");
  EXPECT_EQ(library_files(app.library()),
            (std::set<std::string>{"cantado/000.mp3", "cantado/001.mp3", "acapella/003.mp3"}));
}

TEST(ExtractFailure, ManyTracksWrittenBeforeAFailureAllStayInstalled) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "late.zip";
  std::set<std::string> before;
  {
    ZipWriter w(zip);
    for (int i = 0; i < 150; ++i) {
      const std::string name = "cantado/" + std::to_string(i) + ".mp3";
      w.add(name, std::string(1000, static_cast<char>('a' + i % 26)));
      before.insert(name);
    }
    w.encrypt(w.add("cantado/150.mp3", "x"));
    w.add("cantado/151.mp3", "y");
    w.close();
  }
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "Error leyendo entrada #150 del ZIP: la entrada está cifrada");
  EXPECT_EQ(library_files(app.library()), before);
  EXPECT_EQ(read_file(app.library() / "cantado" / "149.mp3"), std::string(1000, 'a' + 149 % 26));
  for (const auto& file : fs::directory_iterator(app.library())) EXPECT_TRUE(file.is_directory()) << file.path();
}

TEST(ExtractFailure, CrcMismatchKeepsOldTrackAndLeavesNoTemporaryFile) {
  FakeAppHandle app;
  write_file(app.library() / "cantado" / "001.mp3", "old complete track");
  const fs::path zip = app.root() / "archives" / "crc.zip";
  const std::string payload = "GOOD-PAYLOAD-0123456789";
  write_zip(zip, {{"pack/cantado/001.mp3", payload}});
  std::string bytes = read_file(zip);
  auto at = orvela::test::find_all(bytes, payload);
  ASSERT_EQ(at.size(), 1u);
  bytes[at[0]] = 'X';  // stored entry: the data is the payload itself
  write_file(zip, bytes);

  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  const auto dest = (app.library() / "cantado" / "001.mp3").string();
  EXPECT_EQ(error_text(r), "Error escribiendo " + dest + ": la suma CRC-32 de la entrada no coincide con sus datos");
  EXPECT_EQ(read_file(dest), "old complete track");
  EXPECT_FALSE(fs::exists(app.library() / temporary_of("cantado_001.mp3", 0)));
}

TEST(ExtractFailure, EntryInflatingBeyondItsDeclaredSizeStops) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "bomb.zip";
  const std::string big(4 * 1024 * 1024, '\0');
  {
    ZipWriter w(zip);
    w.add("cantado/001.mp3", big, /*deflate=*/true);
    w.close();
  }
  // Claim 1,000 bytes in both headers; the deflated data still expands to 4 MiB.
  std::string bytes = read_file(zip);
  for (std::size_t at : orvela::test::find_all(bytes, "cantado/001.mp3")) {
    if (at >= 46 && orvela::test::get_le32(bytes, at - 46) == 0x02014b50) {
      orvela::test::put_le32(bytes, at - 46 + 24, 1000);
    } else if (at >= 30 && orvela::test::get_le32(bytes, at - 30) == 0x04034b50) {
      orvela::test::put_le32(bytes, at - 30 + 22, 1000);
    }
  }
  write_file(zip, bytes);

  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  const auto dest = (app.library() / "cantado" / "001.mp3").string();
  EXPECT_TRUE(error_text(r).starts_with("Error escribiendo " + dest + ": ")) << r.error();
  EXPECT_FALSE(fs::exists(app.library() / temporary_of("cantado_001.mp3", 0)));
  EXPECT_FALSE(fs::exists(dest));
}

TEST(ExtractFailure, EntryDeclaringMoreThanTheFreeSpaceIsRefusedBeforeWriting) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "huge.zip";
  write_file(zip, zip64_entry_declaring("cantado/001.mp3", std::uint64_t{1} << 60));
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r),
            "Error escribiendo " + (app.library() / "cantado" / "001.mp3").string() + ": No space left on device");
  EXPECT_FALSE(fs::exists(app.library())) << "refused before any folder or file was written";
}

// ---- ZIP64 ----

TEST(Extract, Zip64ArchiveWithMoreThan65535Entries) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "z64.zip";
  {
    ZipWriter w(zip);
    w.add("cantado/001.mp3", "first");
    for (int i = 0; i < 65540; ++i) w.add("filler/" + std::to_string(i), "");
    w.add("Acapella/002.mp3", "last");
    w.close();
  }
  const std::string bytes = read_file(zip);
  ASSERT_FALSE(orvela::test::find_all(bytes, std::string("PK\x06\x06", 4)).empty())
      << "the writer did not produce a ZIP64 end record";

  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_file(app.library() / "cantado" / "001.mp3"), "first");
  EXPECT_EQ(read_file(app.library() / "acapella" / "002.mp3"), "last");
  EXPECT_EQ(app.events().front().payload["total"], 65542);
  EXPECT_EQ(app.events().back().payload["processed"], 65542);
}

// ---- hostile archives ----

TEST(HostileArchive, NothingIsWrittenOutsideTheLibrary) {
  FakeAppHandle app;
  // A decoy folder beside the library that a traversal would reach.
  fs::create_directories(app.root() / "victim");
  write_file(app.root() / "victim" / "keep.mp3", "precious");
  const fs::path zip = app.root() / "archives" / "hostile.zip";
  {
    ZipWriter w(zip);
    w.add("../../victim/cantado/evil.mp3", "x");
    w.add("cantado/../../../victim/evil.mp3", "x");
    w.add("/tmp/cantado/evil.mp3", "x");
    w.add("..\\..\\victim\\cantado\\evil.mp3", "x");
    w.add("cantado/..\\..\\victim\\evil.mp3", "x");
    w.add_symlink("cantado/link.mp3", "../../../victim/keep.mp3");
    w.add_symlink("cantado", "../../victim");
    w.add("cantado/XNUL.mp3", "x");  // patched below: the X becomes a NUL byte
    w.add("cantado/ok.mp3", "first");
    w.add("cantado/oQ.mp3", "second");  // patched below into a second "cantado/ok.mp3"
    w.add("instrumental/ok.mp3", "one");
    w.add("./instrumental/ok.mp3", "two");
    w.close();
  }
  std::string bytes = read_file(zip);
  for (std::size_t at : orvela::test::find_all(bytes, "cantado/XNUL.mp3")) bytes[at + 8] = '\0';
  for (std::size_t at : orvela::test::find_all(bytes, "cantado/oQ.mp3")) bytes[at + 9] = 'k';
  write_file(zip, bytes);

  const auto before = outside(app.root(), app.library());
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(outside(app.root(), app.library()), before);
  EXPECT_EQ(read_file(app.root() / "victim" / "keep.mp3"), "precious");
  EXPECT_FALSE(fs::exists("/tmp/cantado/evil.mp3"));
  EXPECT_EQ(library_files(app.library()), (std::set<std::string>{"cantado/ok.mp3", "instrumental/ok.mp3"}));
  EXPECT_EQ(read_file(app.library() / "cantado" / "ok.mp3"), "second");
  EXPECT_EQ(read_file(app.library() / "instrumental" / "ok.mp3"), "two");
  for (const auto& p : tree(app.library())) {
    EXPECT_FALSE(fs::is_symlink(app.library() / p)) << p;
  }
}

TEST(HostileArchive, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  FakeAppHandle app;
  fs::create_directories(app.library());
  write_file(app.root() / "victim.txt", "precious");
  fs::create_symlink(app.root() / "victim.txt", app.library() / temporary_of("cantado_001.mp3", 0));
  auto zip = write_zip(app.root() / "archives" / "p.zip", {{"cantado/001.mp3", "track"}});
  auto r = ap::extract_zip_into_dir(app, zip, app.library());
  ASSERT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with("Error creando temporal " +
                                        (app.library() / temporary_of("cantado_001.mp3", 0)).string() + ": "))
      << r.error();
  EXPECT_EQ(read_file(app.root() / "victim.txt"), "precious");
}
