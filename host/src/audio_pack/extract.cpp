#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio_pack/audio_pack.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"
#include "audio_pack/detail.hpp"

namespace orvela::audio_pack {

namespace {

constexpr std::size_t kCopyBuffer = 8192;
constexpr std::string_view kNoTracksText =
    "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/.";
constexpr auto kExtractThrottle = std::chrono::milliseconds(120);

using Archive = Handle<zip_t*, zip_discard>;
using Entry = Handle<zip_file_t*, zip_fclose>;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

bool read_at(int fd, std::uint64_t offset, std::vector<unsigned char>& out, std::size_t size) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The reader turns a NUL inside a stored name into a space, so names that really hold a NUL
// are found here from the central directory's raw bytes. Returns one flag per entry, or
// nothing when the directory cannot be walked (the reader's names are used alone then).
std::vector<bool> raw_names_with_nul(int in, std::uint64_t expected_entries) {
  struct stat st {};
  if (::fstat(in, &st) != 0) return {};
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  if (file_size < 22) return {};
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, 22 + 65535);
  const std::uint64_t tail_start = file_size - tail_size;
  std::vector<unsigned char> tail;
  if (!read_at(in, tail_start, tail, tail_size)) return {};

  std::size_t eocd = std::string::npos;
  for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
    if (le32(&tail[i]) == 0x06054b50 && i + 22 + le16(&tail[i + 20]) == tail.size()) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) return {};
  std::uint64_t entries = le16(&tail[eocd + 10]);
  std::uint64_t cd_size = le32(&tail[eocd + 12]);
  std::uint64_t cd_offset = le32(&tail[eocd + 16]);
  if (entries == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) {
    const std::uint64_t eocd_abs = tail_start + eocd;
    if (eocd_abs < 20) return {};
    std::vector<unsigned char> locator;
    if (!read_at(in, eocd_abs - 20, locator, 20) || le32(locator.data()) != 0x07064b50) return {};
    std::vector<unsigned char> eocd64;
    if (!read_at(in, le64(&locator[8]), eocd64, 56) || le32(eocd64.data()) != 0x06064b50) {
      return {};
    }
    entries = le64(&eocd64[32]);
    cd_size = le64(&eocd64[40]);
    cd_offset = le64(&eocd64[48]);
  }
  if (entries != expected_entries || cd_offset + cd_size > file_size) return {};
  if (cd_size > (std::uint64_t{1} << 30)) return {};

  std::vector<unsigned char> cd;
  if (!read_at(in, cd_offset, cd, static_cast<std::size_t>(cd_size))) return {};
  std::vector<bool> flags;
  flags.reserve(entries);
  std::size_t pos = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (pos + 46 > cd.size() || le32(&cd[pos]) != 0x02014b50) return {};
    const std::size_t name_len = le16(&cd[pos + 28]);
    const std::size_t record = 46 + name_len + le16(&cd[pos + 30]) + le16(&cd[pos + 32]);
    if (pos + record > cd.size()) return {};
    flags.push_back(std::memchr(&cd[pos + 46], 0, name_len) != nullptr);
    pos += record;
  }
  return flags;
}

std::vector<std::string_view> split_parts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

struct Placement {
  std::string_view rendition;
  std::string file_name;
};

// Where an entry goes inside the library, or nothing when it is not a track.
std::optional<Placement> place_entry(std::string_view name) {
  if (name.empty() || name.back() == '/' || name.back() == '\\') return std::nullopt;
  if (name.front() == '/') return std::nullopt;
  const auto raw_parts = split_parts(name);
  for (auto part : raw_parts) {
    if (part == "..") return std::nullopt;
  }
  std::vector<std::string> parts;
  for (auto part : raw_parts) {
    // "." and empty parts ("a//b") name no folder of their own.
    if (part.empty() || part == ".") continue;
    parts.push_back(utf8_lossy(part));
  }
  if (parts.size() < 2) return std::nullopt;
  std::size_t match = parts.size();
  std::string_view rendition;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (auto r = detail::rendition_of(parts[i])) {
      match = i;
      rendition = *r;
      break;
    }
  }
  if (match != parts.size() - 2) return std::nullopt;
  std::string& file_name = parts.back();
  if (file_name.front() == '.') return std::nullopt;
  const std::string lowered = detail::ascii_lower(file_name);
  if (lowered.size() < 4 || lowered.compare(lowered.size() - 4, 4, ".mp3") != 0) {
    return std::nullopt;
  }
  return Placement{rendition, std::move(file_name)};
}

bool is_symlink_entry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string entry_read_error(std::uint64_t index, const char* reader_text) {
  std::string text = "Error leyendo entrada #";
  text += std::to_string(index);
  text += " del ZIP: ";
  text += reader_text;
  return text;
}

std::string too_large_text(std::uint64_t declared) {
  return "la entrada descomprime mas datos de los " + std::to_string(declared) +
         " bytes que declara";
}

// Copies one entry into `fd`, never writing more than the entry declares.
std::expected<void, std::string> copy_entry(zip_file_t* zf, int fd,
                                            std::optional<std::uint64_t> declared) {
  if (declared) {
    struct statvfs vfs {};
    if (fstatvfs(fd, &vfs) == 0 &&
        *declared > static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize) {
      return std::unexpected(detail::system_error_text(ENOSPC));
    }
  }
  char buffer[kCopyBuffer];
  std::uint64_t written = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
    if (n < 0) return std::unexpected(std::string(zip_file_strerror(zf)));
    if (n == 0) return {};
    written += static_cast<std::uint64_t>(n);
    if (declared && written > *declared) return std::unexpected(too_large_text(*declared));
    if (!write_all(fd, buffer, static_cast<std::size_t>(n))) {
      return std::unexpected(detail::system_error_text(errno));
    }
  }
}

std::string zip_error_text(zip_error_t& error) {
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The reader on its own descriptor of the same open file, so that it never opens the path
// again (the name may meanwhile be something else).
std::expected<Archive, std::string> open_reader(int fd) {
  zip_error_t error;
  zip_error_init(&error);
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
  if (stream == nullptr) {
    if (copy >= 0) ::close(copy);
    zip_error_set(&error, ZIP_ER_OPEN, errno);
    return std::unexpected(zip_error_text(error));
  }
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(stream);
    return std::unexpected(zip_error_text(error));
  }
  Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);  // closes the stream
    return std::unexpected(zip_error_text(error));
  }
  zip_error_fini(&error);
  return archive;
}

}  // namespace

std::expected<void, std::string> extract_zip_into_dir(AppHandle& app, const fs::path& zip,
                                                      const fs::path& library_dir) {
  auto opened = detail::open_regular(zip);
  if (!opened) {
    const int errnum = opened.error().errnum;
    return std::unexpected("No se pudo abrir el archivo ZIP: " +
                           (errnum != 0 ? detail::system_error_text(errnum)
                                        : std::string("no es un archivo regular")));
  }
  return detail::extract_archive(app, std::move(*opened), library_dir);
}

namespace detail {

std::expected<void, std::string> extract_archive(AppHandle& app, Fd zip,
                                                 const fs::path& library_dir) {
  auto opened = open_reader(zip.get());
  if (!opened) return std::unexpected("Archivo ZIP invalido: " + opened.error());
  Archive archive = std::move(*opened);
  const zip_int64_t signed_entries = zip_get_num_entries(archive.get(), 0);
  const auto entries = static_cast<std::uint64_t>(std::max<zip_int64_t>(signed_entries, 0));
  const std::vector<bool> nul_names = raw_names_with_nul(zip.get(), entries);

  for (std::string_view rendition : detail::kRenditions) {
    std::error_code ec;
    fs::create_directories(library_dir / rendition, ec);
    if (ec) {
      return std::unexpected("Error creando carpeta " + std::string(rendition) + ": " +
                             ec.message());
    }
  }

  auto last_event = detail::Clock::now();
  emit_progress(app, "extracting", 0, entries, "Extrayendo pistas de audio...");

  std::uint64_t tracks_written = 0;
  for (std::uint64_t index = 0; index < entries; ++index) {
    Entry entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) {
      return std::unexpected(entry_read_error(index, zip_strerror(archive.get())));
    }
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_STRICT);
    if (raw_name == nullptr) {
      return std::unexpected(entry_read_error(index, zip_strerror(archive.get())));
    }
    if (index < nul_names.size() && nul_names[index]) continue;
    auto placement = place_entry(raw_name);
    if (!placement) continue;
    // A link entry would be written as a file holding its target's name; it is no track.
    if (is_symlink_entry(archive.get(), index)) continue;

    const std::string relative = std::string(placement->rendition) + "/" + placement->file_name;
    const fs::path rendition_dir = library_dir / placement->rendition;
    const fs::path destination = rendition_dir / placement->file_name;
    std::string temp_name = relative;
    for (char& c : temp_name) {
      if (c == '/' || c == '\\') c = '_';
    }
    temp_name += '.';
    temp_name += std::to_string(index);
    temp_name += ".tmp";
    const fs::path temp_path = library_dir / temp_name;
    // Both names are single components by construction; keep it that way.
    if (destination.parent_path() != rendition_dir || temp_path.parent_path() != library_dir) {
      continue;
    }
    const std::string dest_text = path_text(destination);

    Fd out(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  0666));
    if (!out) {
      return std::unexpected("Error creando temporal " + path_text(temp_path) + ": " +
                             detail::system_error_text(errno));
    }
    std::optional<std::uint64_t> declared;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      declared = st.size;
    }
    if (auto copied = copy_entry(entry.get(), out.get(), declared); !copied) {
      return std::unexpected("Error escribiendo " + dest_text + ": " + copied.error());
    }
    if (::fsync(out.get()) != 0) {
      return std::unexpected("Error sincronizando " + dest_text + ": " +
                             detail::system_error_text(errno));
    }
    out.reset();
    entry.reset();

    // The rename replaces an older track in one step, so readers always find a complete
    // file. Only an empty folder squatting on the name is cleared first.
    struct stat dest_st {};
    if (lstat(destination.c_str(), &dest_st) == 0 && S_ISDIR(dest_st.st_mode)) {
      ::rmdir(destination.c_str());
    }
    if (::rename(temp_path.c_str(), destination.c_str()) != 0) {
      return std::unexpected("Error guardando " + dest_text + ": " +
                             detail::system_error_text(errno));
    }

    ++tracks_written;
    const auto now = detail::Clock::now();
    if (now - last_event >= kExtractThrottle || index + 1 == entries) {
      emit_progress(app, "extracting", index + 1, entries,
                    "Extrayendo audios (" + std::to_string(tracks_written) + " pistas)...");
      last_event = now;
    }
  }
  if (tracks_written == 0) return std::unexpected(std::string(kNoTracksText));
  return {};
}

}  // namespace detail

}  // namespace orvela::audio_pack
