#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio_pack/detail.hpp"

namespace orvela::audio_pack::detail {

bool has_mp3_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_iequals(name.substr(dot + 1), "mp3");
}

TrackKind track_kind(std::string_view name, const struct stat& own) {
  if (!has_mp3_extension(name) || !S_ISREG(own.st_mode) || own.st_size <= 0) return TrackKind::none;
  return static_cast<std::uint64_t>(own.st_size) > kMaxTrackBytes ? TrackKind::too_large : TrackKind::track;
}

std::expected<Fd, int> open_folder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  return fd;
}

std::expected<LibraryLock, Failure> LibraryLock::acquire(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return std::unexpected(Failure{Fault::data_dir_uncreatable, {}, ec.message()});
  LibraryLock lock;
  lock.fd_.reset(::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A file system without advisory locks leaves installs unguarded across processes, as before.
  if (!lock.fd_) return lock;
  while (::flock(lock.fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::unexpected(Failure{Fault::busy});
    break;
  }
  return lock;
}

}  // namespace orvela::audio_pack::detail
