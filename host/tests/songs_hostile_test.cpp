// The song library under the worst a Sunday brings: the program killed in the middle of a large
// import (a child process saves, the test SIGKILLs it at random moments), and a full disk (a small
// tmpfs mounted for the test; skipped where mounting is not permitted). Afterwards the database
// checks whole and holds every song of an import or none of it.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "songs/export.hpp"
#include "songs/store.hpp"
#include "support/files.hpp"

namespace s = orvela::songs;
using namespace orvela::test;
using nlohmann::json;

namespace {

std::vector<s::IncomingSong> import_of(int round, int count) {
  std::vector<s::IncomingSong> out;
  for (int i = 0; i < count; ++i) {
    const std::string id = "r" + std::to_string(round) + "-" + std::to_string(i);
    json lines = json::array();
    for (int l = 0; l < 6; ++l)
      lines.push_back("Línea " + std::to_string(l) + " del canto " + id + " con más palabras");
    out.push_back(*s::read_song({{"id", id},
                                 {"title", "Canto " + id},
                                 {"parts", {{{"name", "v1"}, {"lines", lines}}, {{"name", "c"}, {"lines", lines}}}},
                                 {"order", {"v1", "c"}}}));
  }
  return out;
}

std::int64_t count_where(const fs::path& db, const std::string& sql) {
  auto opened = s::Database::open(db, s::Database::Mode::read_write);
  return opened ? opened->scalar_integer(sql.c_str()).value_or(-1) : -1;
}

std::string integrity(const fs::path& db) {
  auto opened = s::Database::open(db, s::Database::Mode::read_write);
  return opened ? opened->integrity_check().value_or("unreadable") : "unopened";
}

unsigned env_number(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

// Starts a child that opens the library and saves one import; answers once the child is about to
// save (so that a kill lands in the import, not in the opening).
pid_t start_import(const fs::path& folder, int round, int songs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    ::close(ready[0]);
    auto store = s::SongStore::open(folder);
    if (!store) _exit(2);
    auto batch = import_of(round, songs);
    (void)!::write(ready[1], "x", 1);
    const auto saved = store->save(std::move(batch));
    _exit(saved && saved->saved.size() == static_cast<std::size_t>(songs) ? 0 : 3);
  }
  ::close(ready[1]);
  char byte = 0;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  return child;
}

TEST(SongLibraryKilled, AnImportIsKeptWholeOrNotAtAll) {
  TempDir dir;
  const fs::path folder = dir.path() / "cantos";
  const auto db = folder / "cantos.sqlite3";
  constexpr int kSongs = 3000;
  // The first import runs to its end: how long it takes to be committed sets where the kills land.
  const pid_t first = start_import(folder, 0, kSongs);
  ASSERT_GT(first, 0);
  const auto started = std::chrono::steady_clock::now();
  while (count_where(db, "SELECT count(*) FROM songs") < kSongs)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  int status = 0;
  ::waitpid(first, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const unsigned seed = env_number("ORVELA_SEED", std::random_device{}());
  std::mt19937 rng(seed);
  const unsigned rounds = env_number("ORVELA_INTERRUPT_ROUNDS", 8);
  int kept = 1;
  for (unsigned round = 1; round <= rounds; ++round) {
    const pid_t child = start_import(folder, static_cast<int>(round), kSongs);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (took.count() * 3 / 2 + 1)));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ASSERT_EQ(integrity(db), "ok") << "seed " << seed << " round " << round;
    const auto of_round =
        count_where(db, "SELECT count(*) FROM songs WHERE id LIKE 'r" + std::to_string(round) + "-%'");
    EXPECT_TRUE(of_round == 0 || of_round == kSongs) << "seed " << seed << " round " << round << ": " << of_round;
    kept += of_round == kSongs ? 1 : 0;
    // The next opening finds the library as the last commit left it.
    auto again = s::SongStore::open(folder);
    ASSERT_TRUE(again) << s::text_of(again.error());
    EXPECT_EQ(static_cast<std::int64_t>(again->list()->size()), static_cast<std::int64_t>(kept) * kSongs);
  }
  std::cout << "imports of " << kSongs << " songs (" << took.count() / 1000 << " ms each) kept whole: " << kept - 1
            << " of " << rounds << " killed (seed " << seed << ")\n";
}

// A tmpfs of `size` on `dir` for the life of the object.
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, const std::string& size) : dir_(dir) {
    fs::create_directories(dir);
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST(SongLibraryFullDisk, AnImportThatDoesNotFitLeavesTheLibraryAsItWas) {
  TempDir dir;
  SmallDisk disk(dir.path() / "disk", "1M");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
  const fs::path folder = dir.path() / "disk" / "cantos";
  s::StoreOptions options;
  options.backups_kept = 1;
  auto store = s::SongStore::open(folder, options);
  ASSERT_TRUE(store) << s::text_of(store.error());
  ASSERT_TRUE(store->save(import_of(0, 100)));
  std::string error;
  int round = 1;
  for (; round < 60 && error.empty(); ++round) {
    auto saved = store->save(import_of(round, 200));
    if (!saved) error = s::text_of(saved.error());
  }
  ASSERT_EQ(error, "No se pudieron guardar los cantos: el disco está lleno.");
  const auto stored = store->list();
  ASSERT_TRUE(stored) << s::text_of(stored.error());
  EXPECT_EQ(stored->size(), 100u + 200u * static_cast<std::size_t>(round - 2));
  // A recording that does not fit is refused with the system's word for it, and nothing of it stays.
  write_file(dir.path() / "ensayo.mp3", "ID3" + std::string(2 * 1024 * 1024, 'x'));
  auto with_recording = *s::read_song({{"id", "grab"},
                                       {"title", "Con grabación"},
                                       {"parts", {{{"name", "v1"}, {"lines", {"a"}}}}},
                                       {"recordingSource", {{"path", (dir.path() / "ensayo.mp3").string()}}}});
  auto saved = store->save({with_recording});
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->refused.size(), 1u);
  EXPECT_EQ(saved->refused[0].error,
            "No se pudo copiar la grabación «ensayo.mp3» en la biblioteca: No space left on device");
  EXPECT_TRUE(tree(store->recordings_dir()).empty());
  EXPECT_EQ(integrity(folder / "cantos.sqlite3"), "ok");
}

TEST(SongLibraryFullDisk, AnExportThatDoesNotFitLeavesTheOlderFile) {
  TempDir dir;
  SmallDisk disk(dir.path() / "disk", "1M");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
  write_file(dir.path() / "grabacion.mp3", "ID3" + std::string(2 * 1024 * 1024, 'x'));
  const fs::path target = dir.path() / "disk" / "cantos.zip";
  write_file(target, "la exportación de ayer");
  const auto written = s::write_export_zip(
      target, {{"Santo.xml", "<song/>", std::nullopt}, {"Santo.mp3", std::nullopt, dir.path() / "grabacion.mp3"}});
  ASSERT_FALSE(written);
  EXPECT_EQ(s::text_of(written.error()), "No se pudo exportar la biblioteca de cantos: No space left on device.");
  EXPECT_EQ(read_file(target), "la exportación de ayer");
  EXPECT_EQ(tree(dir.path() / "disk"), std::set<std::string>{"cantos.zip"});
}

}  // namespace
