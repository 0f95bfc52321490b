// Opening the song library: the whole-database check, putting a damaged file aside for the newest
// sound backup, the schema steps (a backup first), and the backup copies themselves.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <set>

#include "songs/recordings.hpp"
#include "songs/store.hpp"

namespace orvela::songs {

namespace {

constexpr std::array kMigrations = {
    Migration{1, R"sql(
      CREATE TABLE songs (
        id TEXT PRIMARY KEY,
        title TEXT NOT NULL CHECK (length(trim(title)) > 0),
        author TEXT NOT NULL DEFAULT '',
        copyright TEXT NOT NULL DEFAULT '',
        parts TEXT NOT NULL CHECK (json_valid(parts)),
        sung_order TEXT NOT NULL CHECK (json_valid(sung_order)),
        timings TEXT CHECK (timings IS NULL OR json_valid(timings)),
        recording_file TEXT,
        recording_type TEXT,
        recording_name TEXT,
        recording_size INTEGER,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL
      ) STRICT;
      CREATE INDEX songs_by_title ON songs (title COLLATE NOCASE);
    )sql"},
};

constexpr std::string_view kBackupPrefix = "cantos-";
constexpr std::string_view kBackupSuffix = ".sqlite3";

Failure open_failure(const DbError& error) { return Failure(Fault::unopenable, {}, db_error_text(error)); }

bool is_damage(const DbError& error) { return error.code == SQLITE_CORRUPT || error.code == SQLITE_NOTADB; }

enum class Health { sound, damaged };

// Whether the database at `path` reads whole, or why it could not be asked.
std::expected<Health, DbError> health_of(const fs::path& path) {
  auto db = Database::open(path, Database::Mode::read_only);
  if (!db) return is_damage(db.error()) ? std::expected<Health, DbError>(Health::damaged) : std::unexpected(db.error());
  auto check = db->integrity_check();
  if (!check)
    return is_damage(check.error()) ? std::expected<Health, DbError>(Health::damaged) : std::unexpected(check.error());
  return *check == "ok" ? Health::sound : Health::damaged;
}

std::tm utc_parts(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

// The moment a backup's name gives, read back as UTC.
std::optional<std::chrono::system_clock::time_point> backup_time(const fs::path& path) {
  std::tm tm{};
  const std::string name = path.filename();
  if (std::sscanf(name.c_str(), "cantos-%4d%2d%2d-%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6) {
    return std::nullopt;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// "03/06/2025 a las 10:30", in the computer's own time.
std::string local_moment(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::array<char, 32> out{};
  std::strftime(out.data(), out.size(), "%d/%m/%Y a las %H:%M", &tm);
  return out.data();
}

void remove_with_journal(const fs::path& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(path.string() + suffix), ec);
}

// Moves the damaged database and its journal aside under a name of their own.
std::expected<fs::path, Failure> put_aside(const fs::path& db, std::chrono::system_clock::time_point now) {
  const std::string stamp = backup_name(now).substr(kBackupPrefix.size());
  const fs::path aside = db.parent_path() / ("cantos-dañada-" + stamp);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path from(db.string() + suffix);
    std::error_code ec;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, fs::path(aside.string() + suffix), ec);
    if (ec) return std::unexpected(Failure(Fault::damaged_unplaced, {}, ec.message()));
  }
  return aside;
}

// The backup restored in place of the damaged database: a copy taken through SQLite, so the
// backup itself stays as it was.
std::expected<void, DbError> restore(const fs::path& backup, const fs::path& db) {
  const fs::path part(db.string() + ".part");
  remove_with_journal(part);
  auto source = Database::open(backup, Database::Mode::read_only);
  if (!source) return std::unexpected(source.error());
  if (auto copied = source->backup_to(part); !copied) return copied;
  std::error_code ec;
  fs::rename(part, db, ec);
  if (ec) return std::unexpected(DbError{SQLITE_IOERR, ec.message()});
  return {};
}

}  // namespace

std::span<const Migration> song_migrations() { return kMigrations; }

std::string backup_name(std::chrono::system_clock::time_point at) {
  const std::tm tm = utc_parts(at);
  std::array<char, 48> out{};
  std::snprintf(out.data(), out.size(), "cantos-%04d%02d%02d-%02d%02d%02d.sqlite3", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return out.data();
}

std::vector<fs::path> SongStore::backups() const {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_ / "copias", ec)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(kBackupPrefix) && name.ends_with(kBackupSuffix) && backup_time(entry.path())) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::expected<SongStore, Failure> SongStore::open(const fs::path& folder, StoreOptions options) {
  SongStore store(folder, std::move(options));
  std::error_code ec;
  for (const auto& dir : {folder, store.recordings_dir(), folder / "copias"}) {
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(Failure(Fault::folder_uncreatable, {}, ec.message()));
  }
  const fs::path path = store.database_path();
  if (fs::exists(path, ec)) {
    auto health = health_of(path);
    if (!health) return std::unexpected(open_failure(health.error()));
    if (*health == Health::damaged) {
      auto aside = put_aside(path, store.options_.now());
      if (!aside) return std::unexpected(aside.error());
      auto backups = store.backups();
      std::reverse(backups.begin(), backups.end());
      const auto good = std::find_if(backups.begin(), backups.end(), [&](const fs::path& b) {
        auto h = health_of(b);
        return h && *h == Health::sound && restore(b, path);
      });
      store.notice_ = good != backups.end()
                          ? "La biblioteca de cantos está dañada; se abrió la última copia de seguridad del " +
                                local_moment(*backup_time(*good)) + "."
                          : "La biblioteca de cantos está dañada y no hay ninguna copia de seguridad sana; se empezó "
                            "una biblioteca vacía. El archivo dañado se guardó como «" +
                                aside->filename().string() + "».";
    }
  }
  auto db = Database::open(path, Database::Mode::create);
  if (!db) return std::unexpected(open_failure(db.error()));
  store.db_ = std::move(*db);
  auto mode = store.db_.scalar_text("PRAGMA journal_mode=WAL");
  if (!mode) return std::unexpected(open_failure(mode.error()));
  // Each commit reaches the disk before it is answered: an import the page was told of is kept.
  if (auto sync = store.db_.exec("PRAGMA synchronous=FULL"); !sync) return std::unexpected(open_failure(sync.error()));
  if (auto migrated = store.migrate(); !migrated) return std::unexpected(migrated.error());
  store.remove_orphans();
  return store;
}

std::expected<void, Failure> SongStore::migrate() {
  const auto& steps = options_.migrations;
  const int latest = steps.empty() ? 0 : steps.back().version;
  auto version = db_.scalar_integer("PRAGMA user_version");
  if (!version) return std::unexpected(open_failure(version.error()));
  if (*version > latest) {
    return std::unexpected(Failure(Fault::newer_schema));
  }
  if (*version == latest) return {};
  if (*version > 0) {
    if (auto copied = backup_now(); !copied) {
      return std::unexpected(Failure(Fault::backup_before_update, {}, db_error_text(copied.error())));
    }
  }
  auto txn = Transaction::begin(db_);
  if (!txn) return std::unexpected(open_failure(txn.error()));
  for (const auto& step : steps) {
    if (step.version <= *version) continue;
    if (auto ran = db_.exec(step.sql); !ran) return std::unexpected(open_failure(ran.error()));
  }
  const std::string set_version = "PRAGMA user_version=" + std::to_string(latest);
  if (auto set = db_.exec(set_version.c_str()); !set) return std::unexpected(open_failure(set.error()));
  if (auto done = txn->commit(); !done) return std::unexpected(open_failure(done.error()));
  return {};
}

std::expected<void, DbError> SongStore::backup_now() {
  const fs::path dir = folder_ / "copias";
  const fs::path target = dir / backup_name(options_.now());
  const fs::path part(target.string() + ".part");
  remove_with_journal(part);
  if (auto copied = db_.backup_to(part); !copied) {
    remove_with_journal(part);
    return copied;
  }
  std::error_code ec;
  fs::rename(part, target, ec);
  if (ec) return std::unexpected(DbError{SQLITE_IOERR, ec.message()});
  auto all = backups();
  for (std::size_t i = 0; i + options_.backups_kept < all.size(); ++i) fs::remove(all[i], ec);
  return {};
}

void SongStore::backup_if_due() {
  const auto all = backups();
  const auto newest = all.empty() ? std::nullopt : backup_time(all.back());
  if (newest && options_.now() - *newest < options_.backup_every) return;
  // A change already committed stays so; the next change tries the copy again.
  (void)backup_now();
}

void SongStore::remove_orphans() {
  std::set<std::string> kept;
  auto stmt = db_.prepare("SELECT recording_file FROM songs WHERE recording_file IS NOT NULL");
  if (!stmt) return;
  for (;;) {
    auto row = stmt->step();
    // Without the whole list nothing can be called unused.
    if (!row) return;
    if (!*row) break;
    kept.insert(stmt->text(0));
  }
  std::error_code ec;
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(recordings_dir(), ec)) {
    if (!kept.contains(entry.path().filename().string())) stale.push_back(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(folder_ / "copias", ec)) {
    if (entry.path().extension() == ".part") stale.push_back(entry.path());
  }
  for (const auto& path : stale) fs::remove(path, ec);
}

}  // namespace orvela::songs
