#pragma once
// Text files the page hands over for saving. The page offers a file name only; the folder is the
// user's choice in the save dialog.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvela {

namespace fs = std::filesystem;

inline constexpr std::string_view kBadSaveName = "Nombre de archivo no válido.";

// `name` when it is a plain file name (no folder part, no control characters, not hidden, at
// most 255 bytes); otherwise kBadSaveName.
std::expected<std::string, std::string> checked_save_name(std::string_view name);

// Writes `text` to `path` whole or not at all: a temporary file beside it, then a rename.
// Fails with "No se pudo guardar el archivo: " and the path.
std::expected<void, std::string> write_text_file(const fs::path& path, std::string_view text);

}  // namespace orvela
