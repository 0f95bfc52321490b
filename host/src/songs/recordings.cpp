#include "songs/recordings.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/zip_layout.hpp"
#include "archive/zip_reader.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"

namespace orvela::songs {

namespace {

constexpr std::size_t kHead = 16;

std::string system_text(int errnum) {
  std::array<char, 256> buffer{};
  return strerror_r(errnum, buffer.data(), buffer.size());
}

// Opens a regular file without ever waiting on a FIFO or a device put in its place.
std::expected<FileBody, int> open_regular(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(errno);
  return FileBody{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

std::string random_suffix() {
  std::random_device device;
  std::array<char, 9> out{};
  std::snprintf(out.data(), out.size(), "%08x", device());
  return out.data();
}

// Reads into `buffer` until it is full or the source ends; -1 on failure.
template <class Read> std::int64_t read_full(Read read, std::uint8_t* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n = read(buffer + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the head and then everything `read` gives into a new temporary file in `folder`.
template <class Read>
std::expected<StagedRecording, Failure> stage_stream(Read read, std::string_view name, const fs::path& folder,
                                                     const std::string& song_id) {
  std::array<std::uint8_t, kHead> head{};
  const std::int64_t head_size = read_full(read, head.data(), head.size());
  if (head_size < 0) return std::unexpected(Failure(Fault::file_unreadable, std::string(name)));
  const auto kind = sniff_audio(std::span(head.data(), static_cast<std::size_t>(head_size)));
  if (!kind) return std::unexpected(Failure(Fault::not_audio, std::string(name)));
  StagedRecording staged;
  staged.recording.file = song_id + "-" + random_suffix() + "." + std::string(kind->extension);
  staged.recording.type = std::string(kind->type);
  staged.recording.name = utf8_lossy(std::string(fs::path(std::string(name)).filename()));
  staged.temp = folder / ("." + staged.recording.file + ".part");
  const auto failed = [&](int errnum) {
    std::error_code ec;
    fs::remove(staged.temp, ec);
    return std::unexpected(Failure(Fault::recording_uncopied, std::string(name), system_text(errnum)));
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  Fd out(::open(staged.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!out) return failed(errno);
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  auto total = static_cast<std::uint64_t>(head_size);
  if (!write_all(out.get(), head.data(), static_cast<std::size_t>(head_size))) return failed(errno);
  for (;;) {
    const std::int64_t n = read(buffer.data(), buffer.size());
    if (n < 0) {
      fs::remove(staged.temp, ec);
      return std::unexpected(Failure(Fault::file_unreadable, std::string(name)));
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > kRecordingLimit) {
      fs::remove(staged.temp, ec);
      return std::unexpected(Failure(Fault::recording_too_large, std::string(name)));
    }
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) return failed(errno);
  }
  if (::fsync(out.get()) != 0) return failed(errno);
  if (close_now(out) != 0) return failed(errno);
  staged.recording.size = static_cast<std::int64_t>(total);
  return staged;
}

std::expected<StagedRecording, Failure> stage_file(const fs::path& path, const fs::path& folder,
                                                   const std::string& song_id) {
  const std::string name = path.filename();
  auto file = open_regular(path);
  if (!file) return std::unexpected(Failure(Fault::file_unreadable, name, system_text(file.error())));
  const int fd = file->fd.get();
  return stage_stream(
      [fd](std::uint8_t* buffer, std::size_t size) -> std::int64_t {
        for (;;) {
          const ssize_t n = ::read(fd, buffer, size);
          if (n < 0 && errno == EINTR) continue;
          return n;
        }
      },
      name, folder, song_id);
}

std::expected<StagedRecording, Failure> stage_entry(const fs::path& zip, const std::string& entry,
                                                    const fs::path& folder, const std::string& song_id) {
  const std::string zip_name = zip.filename();
  auto file = open_regular(zip);
  if (!file) return std::unexpected(Failure(Fault::zip_unopenable, zip_name));
  const int fd = file->fd.get();
  const auto layout = archive::scan_zip_layout(fd);
  if (!layout) return std::unexpected(Failure(Fault::zip_unopenable, zip_name));
  const auto index = archive::find_entry(*layout, entry);
  if (!index) return std::unexpected(Failure(Fault::entry_missing, entry, zip_name));
  auto reader = archive::open_entry(fd, *layout, *index);
  if (!reader) return std::unexpected(Failure(Fault::entry_unreadable, entry, zip_name));
  return stage_stream(
      [&reader](std::uint8_t* buffer, std::size_t size) -> std::int64_t {
        auto n = reader->read(std::span(reinterpret_cast<char*>(buffer), size));
        return n ? static_cast<std::int64_t>(*n) : -1;
      },
      entry, folder, song_id);
}

}  // namespace

std::optional<AudioKind> sniff_audio(std::span<const std::uint8_t> head) {
  const auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
  };
  if (starts("ID3")) return AudioKind{"audio/mpeg", "mp3"};
  if (starts("OggS")) return AudioKind{"audio/ogg", "ogg"};
  if (starts("fLaC")) return AudioKind{"audio/flac", "flac"};
  if (starts("RIFF") && starts("WAVE", 8)) return AudioKind{"audio/wav", "wav"};
  if (starts("ftyp", 4)) return AudioKind{"audio/mp4", "m4a"};
  if (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) {
    // A frame header: layer bits 00 are AAC in ADTS, the others MPEG audio.
    if ((head[1] & 0xF6) == 0xF0) return AudioKind{"audio/aac", "aac"};
    if ((head[1] & 0x06) != 0) return AudioKind{"audio/mpeg", "mp3"};
  }
  return std::nullopt;
}

std::expected<StagedRecording, Failure> stage_recording(const RecordingSource& source, const fs::path& folder,
                                                        const std::string& song_id) {
  if (source.entry) return stage_entry(source.path, *source.entry, folder, song_id);
  return stage_file(source.path, folder, song_id);
}

std::expected<void, Failure> keep_staged(const StagedRecording& staged, const fs::path& folder) {
  std::error_code ec;
  fs::rename(staged.temp, folder / staged.recording.file, ec);
  if (ec) return std::unexpected(Failure(Fault::unsaved, {}, ec.message()));
  return {};
}

std::expected<FileBody, Failure> open_recording(const fs::path& folder, const std::string& file) {
  if (file.empty() || file.find('/') != std::string::npos || file.starts_with('.')) {
    return std::unexpected(Failure(Fault::recording_invalid, file));
  }
  auto opened = open_regular(folder / file);
  if (!opened) return std::unexpected(Failure(Fault::recording_unreadable, {}, system_text(opened.error())));
  return std::move(*opened);
}

std::expected<FileBody, Failure> open_import_file(const fs::path& path, std::uint64_t limit) {
  const std::string name = path.filename();
  auto opened = open_regular(path);
  if (!opened) return std::unexpected(Failure(Fault::file_unreadable, name, system_text(opened.error())));
  if (opened->size > limit) {
    return std::unexpected(
        Failure(Fault::import_too_large, name,
                std::to_string(opened->size >> 20) + " MB; como máximo " + std::to_string(limit >> 20) + " MB"));
  }
  return std::move(*opened);
}

}  // namespace orvela::songs
