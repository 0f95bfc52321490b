#pragma once
// Recordings copied into the song library: the file's first bytes must be audio the web view
// plays (MP3, AAC, OGG/Opus, FLAC, WAV, M4A); the copy goes to a temporary name and takes its own
// name with a rename, so a song never points at half a file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_body.hpp"
#include "songs/failure.hpp"
#include "songs/record.hpp"

namespace orvela::songs {

namespace fs = std::filesystem;

struct AudioKind {
  std::string_view type;       // media type
  std::string_view extension;  // of the stored copy
};

// What the first bytes of a file say it is; nothing when they are not audio.
std::optional<AudioKind> sniff_audio(std::span<const std::uint8_t> head);

// Recordings larger than this are refused (an hour of WAV is about 600 MiB).
inline constexpr std::uint64_t kRecordingLimit = std::uint64_t{2} * 1024 * 1024 * 1024;

// A copy being taken in: written under `temp`, named `file` in the folder once kept.
struct StagedRecording {
  fs::path temp;
  Recording recording;
};

// Copies the source into `folder` under a temporary name. A failure names the source's file.
std::expected<StagedRecording, Failure> stage_recording(const RecordingSource& source, const fs::path& folder,
                                                        const std::string& song_id);

// Gives the staged copy its name; fails as unsaved with the system's text.
std::expected<void, Failure> keep_staged(const StagedRecording& staged, const fs::path& folder);

// A stored recording answered from its open file.
std::expected<FileBody, Failure> open_recording(const fs::path& folder, const std::string& file);

// A file to import, whole (song files and ZIPs of them), up to `limit` bytes.
std::expected<FileBody, Failure> open_import_file(const fs::path& path, std::uint64_t limit);

}  // namespace orvela::songs
