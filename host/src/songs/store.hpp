#pragma once
// The church's own songs on disk: one SQLite database in WAL mode in the library folder, its
// recordings beside it, and backup copies made with SQLite's online backup. Opening checks the
// database whole; a damaged one is put aside, never overwritten, and the newest sound copy is
// opened instead. Every change is one transaction: all of it is kept or none.
//   <folder>/cantos.sqlite3        the songs
//   <folder>/grabaciones/          the recordings, named by song
//   <folder>/copias/               cantos-AAAAMMDD-HHMMSS.sqlite3, the newest kept

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "songs/failure.hpp"
#include "songs/record.hpp"
#include "songs/sqlite.hpp"

namespace orvela::songs {

namespace fs = std::filesystem;

// One step of the schema: run once, in order, to reach `version`.
struct Migration {
  int version;
  const char* sql;
};

// The schema of this program, oldest step first.
std::span<const Migration> song_migrations();

struct StoreOptions {
  std::span<const Migration> migrations = song_migrations();
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  std::size_t backups_kept = 7;
  std::chrono::hours backup_every{24};
};

// Songs one call may save: a large import, far below what would hold the library for long.
inline constexpr std::size_t kSaveLimit = 5000;

struct Refused {
  std::string id;
  std::string error;
};

struct SaveResult {
  std::vector<SongRecord> saved;
  std::vector<Refused> refused;
};

class SongStore {
 public:
  // Opens (or creates) the library in `folder`. A damaged database does not fail the open but
  // leaves notice() set.
  static std::expected<SongStore, Failure> open(const fs::path& folder, StoreOptions options = {});

  // What the user must be told about this library's opening, once it is open.
  const std::optional<std::string>& notice() const { return notice_; }

  std::expected<std::vector<SongRecord>, Failure> list();
  std::expected<SongRecord, Failure> get(const std::string& id);
  // Every song that could be taken is saved in one transaction; a song whose new recording
  // cannot be copied in is refused whole.
  std::expected<SaveResult, Failure> save(std::vector<IncomingSong> songs);
  std::expected<void, Failure> remove(const std::vector<std::string>& ids);

  fs::path recordings_dir() const { return folder_ / "grabaciones"; }
  fs::path database_path() const { return folder_ / "cantos.sqlite3"; }
  // Backup copies, oldest first.
  std::vector<fs::path> backups() const;

 private:
  SongStore(fs::path folder, StoreOptions options) : folder_(std::move(folder)), options_(std::move(options)) {}
  std::expected<void, Failure> migrate();
  std::expected<void, DbError> backup_now();
  void backup_if_due();
  void remove_orphans();
  std::expected<std::vector<SongRecord>, DbError> select(const std::string& where, const std::vector<std::string>& ids);

  fs::path folder_;
  StoreOptions options_;
  Database db_;
  std::optional<std::string> notice_;
};

// "cantos-20250603-103000.sqlite3" for a moment, in UTC.
std::string backup_name(std::chrono::system_clock::time_point at);

}  // namespace orvela::songs
