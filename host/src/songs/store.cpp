// Reading and changing the song library: every change in one transaction, new recordings named
// only once their songs are about to be committed.
#include "songs/store.hpp"

#include <array>
#include <ctime>

#include "songs/recordings.hpp"

namespace orvela::songs {

namespace {

constexpr std::string_view kColumns =
    "id, title, author, copyright, parts, sung_order, timings, recording_file, recording_type, recording_name, "
    "recording_size, created_at, updated_at";

std::string iso_time(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::array<char, 40> out{};
  std::snprintf(out.data(), out.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return out.data();
}

SongRecord read_row(const Statement& row) {
  SongRecord s;
  s.id = row.text(0);
  s.title = row.text(1);
  s.author = row.text(2);
  s.copyright = row.text(3);
  s.parts = row.text(4);
  s.order = row.text(5);
  s.timings = row.optional_text(6);
  if (auto file = row.optional_text(7)) {
    s.recording = Recording{*file, row.text(8), row.text(9), row.integer(10)};
  }
  s.created_at = row.text(11);
  s.updated_at = row.text(12);
  return s;
}

Failure save_failure(const DbError& error) { return Failure(Fault::unsaved, {}, db_error_text(error)); }
Failure delete_failure(const DbError& error) { return Failure(Fault::undeleted, {}, db_error_text(error)); }

void discard(const std::vector<StagedRecording>& staged, const fs::path& folder) {
  std::error_code ec;
  for (const auto& s : staged) {
    fs::remove(s.temp, ec);
    fs::remove(folder / s.recording.file, ec);
  }
}

}  // namespace

std::expected<std::vector<SongRecord>, DbError> SongStore::select(const std::string& where,
                                                                  const std::vector<std::string>& ids) {
  auto stmt = db_.prepare("SELECT " + std::string(kColumns) + " FROM songs " + where);
  if (!stmt) return std::unexpected(stmt.error());
  for (std::size_t i = 0; i < ids.size(); ++i) stmt->bind(static_cast<int>(i + 1), std::string_view(ids[i]));
  std::vector<SongRecord> out;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(read_row(*stmt));
  }
}

std::expected<std::vector<SongRecord>, Failure> SongStore::list() {
  auto songs = select("ORDER BY title COLLATE NOCASE, id", {});
  if (!songs) return std::unexpected(Failure(Fault::unreadable, {}, db_error_text(songs.error())));
  return std::move(*songs);
}

std::expected<SongRecord, Failure> SongStore::get(const std::string& id) {
  auto songs = select("WHERE id = ?1", {id});
  if (!songs) return std::unexpected(Failure(Fault::unreadable, {}, db_error_text(songs.error())));
  if (songs->empty()) return std::unexpected(Failure(Fault::song_missing));
  return std::move(songs->front());
}

std::expected<SaveResult, Failure> SongStore::save(std::vector<IncomingSong> songs) {
  if (songs.size() > kSaveLimit) {
    return std::unexpected(Failure(Fault::too_many, std::to_string(kSaveLimit)));
  }
  SaveResult result;
  std::vector<StagedRecording> staged;
  std::vector<SongRecord> kept;
  const fs::path folder = recordings_dir();
  for (auto& song : songs) {
    if (song.source) {
      auto copy = stage_recording(*song.source, folder, song.record.id);
      if (!copy) {
        result.refused.push_back({song.record.id, text_of(copy.error())});
        continue;
      }
      song.record.recording = copy->recording;
      staged.push_back(std::move(*copy));
    } else if (song.record.recording) {
      const auto& file = song.record.recording->file;
      std::error_code ec;
      if (file.find('/') != std::string::npos || file.starts_with('.') || !fs::is_regular_file(folder / file, ec)) {
        result.refused.push_back({song.record.id, text_of(Failure(Fault::recording_gone, song.record.title))});
        continue;
      }
    }
    kept.push_back(std::move(song.record));
  }
  const std::string now = iso_time(options_.now());
  auto txn = Transaction::begin(db_);
  if (!txn) {
    discard(staged, folder);
    return std::unexpected(save_failure(txn.error()));
  }
  auto write = [&]() -> std::expected<void, DbError> {
    auto stmt = db_.prepare("INSERT INTO songs (" + std::string(kColumns) +
                            ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                            "COALESCE((SELECT created_at FROM songs WHERE id = ?1), NULLIF(?12, ''), ?13), ?13) "
                            "ON CONFLICT (id) DO UPDATE SET title = excluded.title, author = excluded.author, "
                            "copyright = excluded.copyright, parts = excluded.parts, sung_order = excluded.sung_order, "
                            "timings = excluded.timings, recording_file = excluded.recording_file, "
                            "recording_type = excluded.recording_type, recording_name = excluded.recording_name, "
                            "recording_size = excluded.recording_size, updated_at = excluded.updated_at");
    if (!stmt) return std::unexpected(stmt.error());
    for (const auto& s : kept) {
      stmt->bind(1, std::string_view(s.id)).bind(2, std::string_view(s.title)).bind(3, std::string_view(s.author));
      stmt->bind(4, std::string_view(s.copyright))
          .bind(5, std::string_view(s.parts))
          .bind(6, std::string_view(s.order));
      stmt->bind(7, s.timings);
      if (s.recording) {
        stmt->bind(8, std::string_view(s.recording->file)).bind(9, std::string_view(s.recording->type));
        stmt->bind(10, std::string_view(s.recording->name)).bind(11, s.recording->size);
      } else {
        stmt->bind_null(8).bind_null(9).bind_null(10).bind_null(11);
      }
      stmt->bind(12, std::string_view(s.created_at)).bind(13, std::string_view(now));
      auto done = stmt->step();
      if (!done) return std::unexpected(done.error());
      stmt->reset();
    }
    return {};
  };
  if (auto written = write(); !written) {
    discard(staged, folder);
    return std::unexpected(save_failure(written.error()));
  }
  for (const auto& s : staged) {
    if (auto named = keep_staged(s, folder); !named) {
      discard(staged, folder);
      return std::unexpected(named.error());
    }
  }
  if (auto committed = txn->commit(); !committed) {
    discard(staged, folder);
    return std::unexpected(save_failure(committed.error()));
  }
  backup_if_due();
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& s : kept) ids.push_back(s.id);
  auto saved = select("WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY title COLLATE NOCASE, id", {ids.dump()});
  if (saved) result.saved = std::move(*saved);
  return result;
}

std::expected<void, Failure> SongStore::remove(const std::vector<std::string>& ids) {
  auto txn = Transaction::begin(db_);
  if (!txn) return std::unexpected(delete_failure(txn.error()));
  auto stmt = db_.prepare("DELETE FROM songs WHERE id = ?1");
  if (!stmt) return std::unexpected(delete_failure(stmt.error()));
  for (const auto& id : ids) {
    stmt->bind(1, std::string_view(id));
    if (auto done = stmt->step(); !done) {
      return std::unexpected(delete_failure(done.error()));
    }
    stmt->reset();
  }
  if (auto committed = txn->commit(); !committed) {
    return std::unexpected(delete_failure(committed.error()));
  }
  // The recordings stay until the next opening, so that an undone delete finds them.
  backup_if_due();
  return {};
}

}  // namespace orvela::songs
