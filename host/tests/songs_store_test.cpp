// The song library on disk: saving and reading back, what a song must hold, recordings copied in,
// the schema steps with their backup, daily backups, and a damaged database put aside for the
// newest sound copy.

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "songs/recordings.hpp"
#include "songs/store.hpp"
#include "support/archives.hpp"
#include "support/files.hpp"

namespace s = orvela::songs;
using namespace orvela::test;
using nlohmann::json;
using Clock = std::chrono::system_clock;

namespace {

const std::string kMp3 = std::string("ID3\x04\0\0\0\0\0\0", 10) + std::string(200, 'x');

json song_json(const std::string& id, const std::string& title, json extra = json::object()) {
  json song = {{"id", id},
               {"title", title},
               {"author", "Ana"},
               {"copyright", "CCLI 7"},
               {"parts", json::array({{{"name", "v1"}, {"lines", {"Dios es amor", "y en amor vive"}}},
                                      {{"name", "c"}, {"lines", {"Aleluya"}}}})},
               {"order", {"v1", "c", "c"}},
               {"timings", nullptr},
               {"recording", nullptr},
               {"createdAt", "2024-05-01T10:00:00.000Z"}};
  song.update(extra);
  return song;
}

s::IncomingSong incoming(const json& value) {
  auto song = s::read_song(value);
  EXPECT_TRUE(song.has_value()) << (song ? std::string() : s::text_of(song.error()));
  return *song;
}

std::vector<s::IncomingSong> batch(int from, int count, const std::string& prefix = "canto") {
  std::vector<s::IncomingSong> out;
  for (int i = from; i < from + count; ++i)
    out.push_back(incoming(song_json(prefix + "-" + std::to_string(i), "Canto " + std::to_string(i))));
  return out;
}

struct Library {
  TempDir dir;
  Clock::time_point now = Clock::from_time_t(1717400000);  // 2024-06-03
  s::StoreOptions options() {
    s::StoreOptions o;
    o.now = [this] { return now; };
    return o;
  }
  fs::path folder() const { return dir.path() / "cantos"; }
  s::SongStore open() {
    auto store = s::SongStore::open(folder(), options());
    EXPECT_TRUE(store.has_value()) << (store ? std::string() : s::text_of(store.error()));
    return std::move(*store);
  }
};

std::string integrity(const fs::path& db) {
  auto opened = s::Database::open(db, s::Database::Mode::read_only);
  return opened ? opened->integrity_check().value_or("unreadable") : "unopened";
}

std::vector<std::string> titles(s::SongStore& store) {
  std::vector<std::string> out;
  const auto songs = store.list();
  for (const auto& song : *songs) out.push_back(song.title);
  return out;
}

TEST(SongStore, KeepsWhatIsSavedAcrossOpenings) {
  Library lib;
  {
    auto store = lib.open();
    auto saved = store.save({incoming(song_json("b", "Santo")), incoming(song_json("a", "Alabaré"))});
    ASSERT_TRUE(saved) << s::text_of(saved.error());
    EXPECT_EQ(saved->saved.size(), 2u);
    EXPECT_TRUE(saved->refused.empty());
  }
  auto store = lib.open();
  EXPECT_EQ(titles(store), (std::vector<std::string>{"Alabaré", "Santo"}));
  const auto song = store.get("b");
  ASSERT_TRUE(song);
  const auto out = s::song_json(*song);
  EXPECT_EQ(out["parts"], song_json("b", "Santo")["parts"]);
  EXPECT_EQ(out["order"], json({"v1", "c", "c"}));
  EXPECT_EQ(out["createdAt"], "2024-05-01T10:00:00.000Z");
  EXPECT_EQ(out["updatedAt"], "2024-06-03T07:33:20.000Z");
  EXPECT_EQ(s::text_of(store.get("nadie").error()), "El canto ya no está en la biblioteca.");
  EXPECT_EQ(lib.dir.path() / "cantos" / "cantos.sqlite3", store.database_path());
}

TEST(SongStore, SavingAgainUpdatesButKeepsTheCreationTime) {
  Library lib;
  auto store = lib.open();
  ASSERT_TRUE(store.save({incoming(song_json("a", "Uno"))}));
  lib.now += std::chrono::hours(5);
  ASSERT_TRUE(store.save({incoming(song_json("a", "Uno bis", {{"createdAt", "2030-01-01T00:00:00.000Z"}}))}));
  const auto song = *store.get("a");
  EXPECT_EQ(song.title, "Uno bis");
  EXPECT_EQ(song.created_at, "2024-05-01T10:00:00.000Z");
  EXPECT_EQ(song.updated_at, "2024-06-03T12:33:20.000Z");
  ASSERT_TRUE(store.remove({"a", "nadie"}));
  EXPECT_TRUE(store.list()->empty());
}

TEST(SongStore, RefusesSongsThatAreNotWhole) {
  const std::vector<std::pair<json, std::string>> cases = {
      {json::array(), "Canto no válido: no es un objeto"},
      {song_json("a", "   "), "Canto no válido: el canto no tiene título"},
      {song_json("a", "T", {{"title", 5}}), "Canto no válido: «title» no es un texto"},
      {song_json("../x", "T"), "Canto no válido: el id no es válido"},
      {song_json("a", "T", {{"parts", json::array()}}), "Canto no válido: el canto no tiene letra"},
      {song_json("a", "T", {{"parts", {{{"name", "v1"}}}}}), "Canto no válido: una parte no tiene nombre o líneas"},
      {song_json("a", "T", {{"parts", {{{"name", "v1"}, {"lines", {1}}}}}}),
       "Canto no válido: «lines» tiene un elemento que no es texto"},
      {song_json("a", "T", {{"order", "v1"}}), "Canto no válido: «order» no es una lista"},
      {song_json("a", "T", {{"timings", {{"cues", json::array()}}}}),
       "Canto no válido: las marcas de tiempo no tienen cues y starts"},
      {song_json("a", "T",
                 {{"timings",
                   {{"cues", {{{"id", 1}, {"text", "a"}, {"times", {{"start", "x"}, {"end", 1}}}}}},
                    {"starts", json::array()}}}}),
       "Canto no válido: una marca de tiempo no se puede leer"},
      {song_json("a", "T", {{"author", std::string("\xff\xfe")}}), "Canto no válido: «author» no es UTF-8"},
      {song_json("a", "T", {{"recordingSource", {{"path", ""}}}}),
       "Canto no válido: la grabación a añadir no tiene ruta"},
  };
  for (const auto& [value, error] : cases) {
    const auto song = s::read_song(value);
    ASSERT_FALSE(song.has_value()) << value.dump();
    EXPECT_EQ(s::text_of(song.error()), error) << value.dump();
  }
}

TEST(SongStore, CopiesRecordingsInAndRefusesWhatIsNotAudio) {
  Library lib;
  write_file(lib.dir.path() / "usb" / "ensayo.mp3", kMp3);
  write_file(lib.dir.path() / "usb" / "carta.mp3", "%PDF-1.4 no soy audio");
  write_zip(lib.dir.path() / "usb" / "lote.zip", {{"voz/coro.ogg", "OggS" + std::string(50, 'o')}});
  auto store = lib.open();
  auto with_source = [&](const std::string& id, json source) {
    return incoming(song_json(id, id, {{"recordingSource", source}}));
  };
  auto saved = store.save(
      {with_source("a", {{"path", (lib.dir.path() / "usb" / "ensayo.mp3").string()}}),
       with_source("b", {{"path", (lib.dir.path() / "usb" / "carta.mp3").string()}}),
       with_source("c", {{"path", (lib.dir.path() / "usb" / "lote.zip").string()}, {"entry", "voz/coro.ogg"}}),
       with_source("d", {{"path", (lib.dir.path() / "usb" / "lote.zip").string()}, {"entry", "falta.mp3"}}),
       with_source("e", {{"path", (lib.dir.path() / "usb" / "no-existe.mp3").string()}})});
  ASSERT_TRUE(saved) << s::text_of(saved.error());
  ASSERT_EQ(saved->saved.size(), 2u);
  const auto& a = *saved->saved[0].recording;
  EXPECT_EQ(a.type, "audio/mpeg");
  EXPECT_EQ(a.name, "ensayo.mp3");
  EXPECT_EQ(a.size, static_cast<std::int64_t>(kMp3.size()));
  EXPECT_EQ(read_file(store.recordings_dir() / a.file), kMp3);
  EXPECT_EQ(saved->saved[1].recording->type, "audio/ogg");
  ASSERT_EQ(saved->refused.size(), 3u);
  EXPECT_EQ(saved->refused[0].error,
            "«carta.mp3» no es una grabación que se pueda reproducir (MP3, OGG/Opus, M4A/AAC, FLAC o WAV).");
  EXPECT_EQ(saved->refused[1].error, "«falta.mp3» no está en «lote.zip».");
  EXPECT_EQ(saved->refused[2].error, "No se pudo leer «no-existe.mp3»: No such file or directory.");
  // Nothing half-copied is left behind.
  EXPECT_EQ(tree(store.recordings_dir()).size(), 2u);
  EXPECT_EQ(titles(store), (std::vector<std::string>{"a", "c"}));
}

// A recording named by an entry of a ZIP: what the archive holds and how the page names the entry.
struct ZipEntryCase {
  const char* label;
  std::function<void(const fs::path& zip)> make;
  std::string entry;
  std::string error;  // empty: copied in
  friend void PrintTo(const ZipEntryCase& c, std::ostream* os) { *os << c.label; }
};
class SongRecordingFromZip : public ::testing::TestWithParam<ZipEntryCase> {};

const std::string kOgg = "OggS" + std::string(4000, 'o');

void zip_of(const fs::path& zip, const std::string& name, bool deflate = false, zip_flags_t flags = ZIP_FL_ENC_GUESS) {
  ZipWriter w(zip);
  w.add(name, kOgg, deflate, flags);
  w.close();
}

TEST_P(SongRecordingFromZip, IsCopiedInOrRefusedWithItsText) {
  Library lib;
  const fs::path zip = lib.dir.path() / "usb" / "lote.zip";
  fs::create_directories(zip.parent_path());
  GetParam().make(zip);
  auto store = lib.open();
  auto saved = store.save(
      {incoming(song_json("a", "a", {{"recordingSource", {{"path", zip.string()}, {"entry", GetParam().entry}}}}))});
  ASSERT_TRUE(saved) << s::text_of(saved.error());
  if (GetParam().error.empty()) {
    ASSERT_EQ(saved->saved.size(), 1u) << saved->refused.at(0).error;
    const auto& recording = *saved->saved[0].recording;
    EXPECT_EQ(recording.type, "audio/ogg");
    EXPECT_EQ(read_file(store.recordings_dir() / recording.file), kOgg);
  } else {
    ASSERT_EQ(saved->refused.size(), 1u);
    EXPECT_EQ(saved->refused[0].error, GetParam().error);
    EXPECT_TRUE(tree(store.recordings_dir()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SongRecordingFromZip,
    ::testing::Values(
        ZipEntryCase{"utf8_name", [](const fs::path& z) { zip_of(z, "voz/canción.ogg", false, ZIP_FL_ENC_UTF_8); },
                     "voz/canción.ogg", ""},
        ZipEntryCase{"cp437_name", [](const fs::path& z) { zip_of(z, "voz/canci\xA2n.ogg", false, ZIP_FL_ENC_CP437); },
                     "voz/canción.ogg", ""},
        // The page's ZIP reader shows a name without the UTF-8 flag byte for byte (0xA2 is ¢).
        ZipEntryCase{"cp437_name_as_the_page_shows_it",
                     [](const fs::path& z) { zip_of(z, "voz/canci\xA2n.ogg", false, ZIP_FL_ENC_CP437); },
                     "voz/canci\xC2\xA2n.ogg", ""},
        ZipEntryCase{"deflated", [](const fs::path& z) { zip_of(z, "voz/coro.ogg", true); }, "voz/coro.ogg", ""},
        ZipEntryCase{"crc_damaged",
                     [](const fs::path& z) {
                       zip_of(z, "voz/coro.ogg");
                       std::string bytes = read_file(z);
                       bytes[30 + 12 + 2000] ^= 1;  // in the stored data, past the header and the name
                       write_file(z, bytes);
                     },
                     "voz/coro.ogg", "No se pudo leer «voz/coro.ogg»."},
        ZipEntryCase{"encrypted",
                     [](const fs::path& z) {
                       ZipWriter w(z);
                       w.encrypt(w.add("voz/coro.ogg", kOgg));
                       w.close();
                     },
                     "voz/coro.ogg", "No se pudo leer «voz/coro.ogg» de «lote.zip»."},
        ZipEntryCase{"not_a_zip", [](const fs::path& z) { write_file(z, "no soy un ZIP"); }, "voz/coro.ogg",
                     "No se pudo abrir «lote.zip» como ZIP."},
        // Nobody writes to it: opening it to wait for a writer would hold the import for ever.
        ZipEntryCase{"fifo_in_place_of_the_zip", [](const fs::path& z) { ASSERT_EQ(::mkfifo(z.c_str(), 0644), 0); },
                     "voz/coro.ogg", "No se pudo abrir «lote.zip» como ZIP."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SongStore, SniffsTheAudioKinds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("ID3\x03", 4), "audio/mpeg"},
      {"\xFF\xFB\x90\x00", "audio/mpeg"},
      {"\xFF\xF1\x50\x80", "audio/aac"},
      {std::string("OggS\0\x02", 6), "audio/ogg"},
      {"fLaC\0\0\0\x22", "audio/flac"},
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "audio/wav"},
      {std::string("\0\0\0\x20"
                   "ftypM4A ",
                   12),
       "audio/mp4"},
      {"PK\x03\x04", ""},
      {"<html>", ""},
      {"", ""},
      {"\xFF\x00", ""},
  };
  for (const auto& [head, type] : cases) {
    const auto kind = s::sniff_audio(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
    EXPECT_EQ(kind ? std::string(kind->type) : "", type) << head;
  }
}

TEST(SongStore, KeepsADeletedSongsRecordingUntilTheNextOpening) {
  Library lib;
  write_file(lib.dir.path() / "ensayo.mp3", kMp3);
  json saved_song;
  fs::path recording;
  {
    auto store = lib.open();
    auto saved = store.save(
        {incoming(song_json("a", "A", {{"recordingSource", {{"path", (lib.dir.path() / "ensayo.mp3").string()}}}}))});
    saved_song = s::song_json(saved->saved[0]);
    recording = store.recordings_dir() / saved->saved[0].recording->file;
    ASSERT_TRUE(store.remove({"a"}));
    ASSERT_TRUE(fs::exists(recording));
    // Undoing the delete saves the song again with the recording it had.
    auto again = store.save({incoming(saved_song)});
    ASSERT_EQ(again->saved.size(), 1u);
    ASSERT_TRUE(store.remove({"a"}));
    write_file(store.recordings_dir() / ".x.part", "half");
  }
  auto store = lib.open();
  EXPECT_FALSE(fs::exists(recording));
  EXPECT_TRUE(tree(store.recordings_dir()).empty());
  auto late = store.save({incoming(saved_song)});
  EXPECT_TRUE(late->saved.empty());
  EXPECT_EQ(late->refused[0].error, "La grabación de «A» ya no está en la biblioteca.");
}

const s::Migration kFirst[] = {{1,
                                "CREATE TABLE songs (id TEXT PRIMARY KEY, title TEXT NOT NULL, author TEXT NOT NULL "
                                "DEFAULT '', copyright TEXT NOT NULL DEFAULT '', parts TEXT NOT NULL, sung_order TEXT "
                                "NOT NULL, timings TEXT, recording_file TEXT, recording_type TEXT, recording_name "
                                "TEXT, recording_size INTEGER, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"}};
const s::Migration kSecond[] = {kFirst[0], {2, "ALTER TABLE songs ADD COLUMN key TEXT"}};

TEST(SongStore, BacksUpBeforeASchemaStepAndRefusesANewerSchema) {
  Library lib;
  auto options = lib.options();
  options.migrations = kFirst;
  {
    auto store = s::SongStore::open(lib.folder(), options);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->save({incoming(song_json("a", "Antes"))}));
  }
  for (const auto& b : fs::directory_iterator(lib.folder() / "copias")) fs::remove(b.path());
  lib.now += std::chrono::minutes(1);
  options.migrations = kSecond;
  {
    auto store = s::SongStore::open(lib.folder(), options);
    ASSERT_TRUE(store) << s::text_of(store.error());
    const auto backups = store->backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename(), "cantos-20240603-073420.sqlite3");
    auto copy = s::Database::open(backups[0], s::Database::Mode::read_only);
    EXPECT_EQ(*copy->scalar_integer("PRAGMA user_version"), 1);
    EXPECT_EQ(*copy->scalar_text("SELECT title FROM songs"), "Antes");
    EXPECT_EQ(*copy->scalar_text("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(titles(*store), std::vector<std::string>{"Antes"});
  }
  const std::string before = read_file(lib.folder() / "cantos.sqlite3");
  options.migrations = kFirst;
  auto older = s::SongStore::open(lib.folder(), options);
  ASSERT_FALSE(older);
  EXPECT_EQ(s::text_of(older.error()),
            "La biblioteca de cantos es de una versión más nueva del programa; actualícelo para abrirla.");
  EXPECT_EQ(read_file(lib.folder() / "cantos.sqlite3"), before);
}

TEST(SongStore, BacksUpOnceADayWhenChangedAndKeepsSeven) {
  Library lib;
  auto store = lib.open();
  for (int day = 0; day < 10; ++day) {
    ASSERT_TRUE(store.save(batch(day * 2, 1)));
    lib.now += std::chrono::hours(3);
    ASSERT_TRUE(store.save(batch(day * 2 + 1, 1)));
    EXPECT_EQ(store.backups().size(), std::min<std::size_t>(day + 1, 7)) << "day " << day;
    lib.now += std::chrono::hours(21);
  }
  // The newest copy holds the first change of its day.
  auto copy = s::Database::open(store.backups().back(), s::Database::Mode::read_only);
  EXPECT_EQ(*copy->scalar_integer("SELECT count(*) FROM songs"), 19);
  EXPECT_EQ(store.backups().front().filename(), "cantos-20240606-073320.sqlite3");
}

void damage(const fs::path& db) {
  std::string bytes = read_file(db);
  for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0x5A);
  write_file(db, bytes);
}

TEST(SongStore, OpensTheNewestSoundBackupOfADamagedDatabase) {
  Library lib;
  {
    auto store = lib.open();
    ASSERT_TRUE(store.save(batch(0, 40)));  // the day's first change: backed up with 40 songs
    lib.now += std::chrono::hours(25);
    ASSERT_TRUE(store.save(batch(40, 40)));  // a second copy with 80
    lib.now += std::chrono::hours(1);
    ASSERT_TRUE(store.save(batch(80, 40)));
  }
  const auto db = lib.folder() / "cantos.sqlite3";
  damage(db);
  // The newest copy is damaged as well: the one before it opens.
  std::vector<fs::path> backups;
  for (const auto& b : fs::directory_iterator(lib.folder() / "copias")) backups.push_back(b.path());
  std::sort(backups.begin(), backups.end());
  ASSERT_EQ(backups.size(), 2u);
  damage(backups.back());
  const std::string damaged = read_file(db);
  const std::string damaged_copy = read_file(backups.back());
  lib.now += std::chrono::hours(1);
  auto store = lib.open();
  ASSERT_TRUE(store.notice());
  EXPECT_EQ(*store.notice(),
            "La biblioteca de cantos está dañada; se abrió la última copia de seguridad del 03/06/2024 a las 07:33.");
  EXPECT_EQ(store.list()->size(), 40u);
  EXPECT_EQ(integrity(db), "ok");
  // Nothing damaged was overwritten: the library's file is kept aside byte for byte, the copies stay.
  EXPECT_EQ(read_file(lib.folder() / "cantos-dañada-20240604-103320.sqlite3"), damaged);
  EXPECT_EQ(read_file(backups.back()), damaged_copy);
  ASSERT_TRUE(store.save(batch(200, 1)));
}

TEST(SongStore, StartsEmptyWhenADamagedDatabaseHasNoSoundBackup) {
  Library lib;
  write_file(lib.folder() / "cantos.sqlite3", std::string(8192, 'z'));
  auto store = lib.open();
  EXPECT_EQ(*store.notice(),
            "La biblioteca de cantos está dañada y no hay ninguna copia de seguridad sana; se empezó una "
            "biblioteca vacía. El archivo dañado se guardó como «cantos-dañada-20240603-073320.sqlite3».");
  EXPECT_TRUE(store.list()->empty());
  EXPECT_EQ(read_file(lib.folder() / "cantos-dañada-20240603-073320.sqlite3"), std::string(8192, 'z'));
}

class SongStoreTime : public ::testing::Environment {
 public:
  void SetUp() override {
    // The notice names the backup's moment in local time: the tests read it in UTC.
    setenv("TZ", "UTC", 1);  // NOLINT(concurrency-mt-unsafe): before any test thread starts
    tzset();
  }
};
const auto* const kTime = ::testing::AddGlobalTestEnvironment(new SongStoreTime);

}  // namespace
