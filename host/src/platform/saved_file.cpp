/*
 * Checks a file name offered for saving and writes text through a temporary file that replaces the
 * target only at the end. Until the rename, an existing file at the path is untouched; a failure
 * at any step removes the temporary file and returns one common message.
 */
#include "platform/saved_file.hpp"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "base/handle.hpp"

namespace orvela {

std::expected<std::string, std::string> checked_save_name(std::string_view name) {
  const auto bad = std::unexpected(std::string(kBadSaveName));
  if (name.empty() || name.size() > 255 || name.front() == '.') return bad;
  // The unsigned type matters: as signed chars, the bytes of "ñ" would be negative and fail the <
  // 0x20 test.
  for (const unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return bad;
  }
  return std::string(name);
}

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A signal may interrupt the write before any byte is written; the same text is tried again.
    // Short writes continue from the remainder.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_text_file(const fs::path& path, std::string_view text) {
  const auto failed = [&] { return std::unexpected("No se pudo guardar el archivo: " + path.string()); };
  // The same folder keeps the rename within one file system. mkstemp replaces the XXXXXX in this
  // string, so `temp` then holds the real name.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  Fd fd(::mkstemp(temp.data()));
  if (!fd) return failed();
  // mkstemp creates the file readable by its owner only, so the mode is widened; the data is
  // synced before the rename makes it visible.
  bool ok = write_all(fd.get(), text) && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0;
  // The close comes first in the expression so that it runs even after an earlier failure.
  ok = (close_now(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return failed();
  }
  return {};
}

}  // namespace orvela
