#pragma once
// "Exportar todos" on the desktop: the page makes the song files, the host puts them and the
// stored recordings into one ZIP, written beside its final name and renamed into place.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "songs/failure.hpp"

namespace orvela::songs {

namespace fs = std::filesystem;

struct ExportFile {
  std::string name;                 // a plain file name inside the ZIP
  std::optional<std::string> text;  // a song file or its timings
  std::optional<fs::path> file;     // a stored recording
};

// A name the ZIP may carry: no folder part, not hidden, valid UTF-8, at most 255 bytes.
bool is_export_name(const std::string& name);

// Fails as export_unwritable or export_bad_name; nothing is left at `target` then, and an older
// file there stays as it was.
std::expected<void, Failure> write_export_zip(const fs::path& target, const std::vector<ExportFile>& files);

}  // namespace orvela::songs
