#pragma once
// One song as the library stores it and as the page sends and receives it (camelCase JSON:
// id, title, author, copyright, parts, order, timings, recording, createdAt, updatedAt). The page
// owns the shape of parts and timings; the host checks it before anything is written.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "songs/failure.hpp"

namespace orvela::songs {

struct Recording {
  std::string file;  // name of the stored copy in the recordings folder
  std::string type;  // media type
  std::string name;  // name of the file it came from
  std::int64_t size = 0;
};

// Where a recording to be taken into the library is: a file, or an entry of a ZIP file.
struct RecordingSource {
  std::string path;
  std::optional<std::string> entry;
};

struct SongRecord {
  std::string id;
  std::string title;
  std::string author;
  std::string copyright;
  std::string parts;                   // JSON array of {name, lines}
  std::string order;                   // JSON array of part names
  std::optional<std::string> timings;  // JSON {cues, starts}
  std::optional<Recording> recording;
  std::string created_at;
  std::string updated_at;
};

struct IncomingSong {
  SongRecord record;
  std::optional<RecordingSource> source;  // a new recording to copy in, replacing `recording`
};

// A song sent by the page, checked; fails as invalid_song with what is wrong.
std::expected<IncomingSong, Failure> read_song(const nlohmann::json& value);

nlohmann::ordered_json song_json(const SongRecord& song);

// Letters, digits and '-', 1 to 64 of them: what the page uses as ids (random UUIDs).
bool is_song_id(std::string_view id);

}  // namespace orvela::songs
