#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "archive/zip_layout.hpp"
#include "archive/zip_reader.hpp"
#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"

namespace orvela::audio_pack {

namespace {

constexpr std::size_t kCopyBuffer = 8192;
constexpr auto kExtractThrottle = std::chrono::milliseconds(120);

using archive::EntryReader;

std::vector<std::string_view> split_parts(std::string_view name, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto slash = name.find_first_of(separators, start);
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
std::optional<Placement> place_entry(std::string_view name, bool backslash_separates) {
  if (name.empty() || name.back() == '/' || name.back() == '\\') return std::nullopt;
  if (name.front() == '/') return std::nullopt;
  const auto raw_parts = split_parts(name, backslash_separates ? "/\\" : "/");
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

Failure entry_read_error(std::uint64_t index, std::string reader_text) {
  return Failure{Fault::zip_entry_unreadable, std::to_string(index), std::move(reader_text)};
}

std::string too_large_text(std::uint64_t declared) {
  return "la entrada descomprime mas datos de los " + std::to_string(declared) + " bytes que declara";
}

// Copies one entry into `fd`, never writing more than the entry declares; `track` names the
// track the entry becomes.
std::expected<void, Failure> copy_entry(EntryReader& entry, int fd, std::uint64_t declared, const std::string& track) {
  const auto unwritable = [&track](std::string why) {
    return std::unexpected(Failure{Fault::track_unwritable, track, std::move(why)});
  };
  struct statvfs vfs {};
  if (fstatvfs(fd, &vfs) == 0 && declared > static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize) {
    return unwritable(detail::system_error_text(ENOSPC));
  }
  std::array<char, kCopyBuffer> buffer{};
  std::uint64_t written = 0;
  for (;;) {
    if (audio_task_cancelled()) return std::unexpected(Failure{Fault::cancelled});
    auto n = entry.read(buffer);
    if (!n) return unwritable(std::move(n.error()));
    if (*n == 0) return {};
    written += *n;
    if (written > declared) return unwritable(too_large_text(declared));
    if (!write_all(fd, buffer.data(), *n)) return unwritable(detail::system_error_text(errno));
  }
}

// Removes the temporary file on every way out unless it became the track.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)), kept_(std::exchange(other.kept_, true)) {}
  TempFile& operator=(TempFile&&) = delete;
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

// Removes and returns the last "." + digits of `name`, when it ends so.
std::optional<std::string_view> take_number(std::string_view& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  const std::string_view digits = name.substr(dot + 1);
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  name = name.substr(0, dot);
  return digits;
}

// The process that writes a temporary name of an extraction, rendition + "_" + file + "." +
// index + "." + process id + ".tmp"; 0 for the name without the process id that older versions
// wrote; nothing for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
  if (!name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  const auto last = take_number(name);
  if (!last) return std::nullopt;
  pid_t owner = 0;
  if (!detail::ascii_lower(name).ends_with(".mp3")) {
    // index + "." + process id
    if (!take_number(name) || last->size() > 9) return std::nullopt;
    owner = static_cast<pid_t>(std::stol(std::string(*last)));
    if (owner <= 0) return std::nullopt;
  }
  // What is left is the rendition, "_" and a track's file name, which ends in ".mp3".
  const std::string_view track = name;
  if (!detail::ascii_lower(track).ends_with(".mp3")) return std::nullopt;
  const bool named = std::ranges::any_of(detail::kRenditions, [track](std::string_view rendition) {
    const std::size_t prefix = rendition.size() + 1;
    return track.size() > prefix + 4 && track.starts_with(rendition) && track[rendition.size()] == '_';
  });
  if (!named) return std::nullopt;
  return owner;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Temporary files of an extraction that never ended (its process was killed) would stay for
// good. Only those of a process that is gone are removed: another copy of the program may be
// writing its own right now.
void remove_stale_temporaries(const fs::path& library_dir) {
  const DirHandle dir(opendir(library_dir.c_str()));
  if (!dir) return;
  const int fd = dirfd(dir.get());
  // NOLINTNEXTLINE(concurrency-mt-unsafe): each directory stream is read by one thread only.
  while (const dirent* entry = readdir(dir.get())) {
    const auto owner = temporary_owner(entry->d_name);
    if (!owner || (*owner != 0 && (*owner == ::getpid() || !process_gone(*owner)))) continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(fd, entry->d_name, 0);
    }
  }
}

// The entry's name as text: flagged names are UTF-8; unflagged ones that read as UTF-8 are
// taken so (macOS writes them without the flag, decomposed), the rest is code page 437.
std::string entry_name_text(const archive::RawEntry& raw) {
  if (raw.utf8_flag) return raw.name;
  if (is_valid_utf8(raw.name)) return detail::nfc(raw.name);
  return archive::cp437_to_utf8(raw.name);
}

// The archive's directory once it holds nothing that cannot be read.
std::expected<archive::ZipLayout, Failure> open_checked(const Fd& zip) {
  auto layout = archive::scan_zip_layout(zip.get());
  if (!layout) return std::unexpected(Failure{Fault::zip_invalid, {}, std::move(layout.error().reason)});
  for (const archive::RawEntry& raw : layout->entries) {
    if (raw.method == archive::kMethodDeflate64) return std::unexpected(Failure{Fault::zip_deflate64});
  }
  return std::move(*layout);
}

// Where one track goes: its own name in its rendition's folder, and a temporary name of this
// entry's in the library folder until it is complete.
struct Target {
  fs::path destination;
  fs::path temporary;
};

std::optional<Target> target_of(const fs::path& library_dir, const Placement& placement, std::uint64_t index) {
  std::string temp_name = std::string(placement.rendition) + "/" + placement.file_name;
  for (char& c : temp_name) {
    if (c == '/' || c == '\\') c = '_';
  }
  temp_name += '.';
  temp_name += std::to_string(index);
  temp_name += '.';
  temp_name += std::to_string(::getpid());
  temp_name += ".tmp";
  const fs::path rendition_dir = library_dir / placement.rendition;
  Target target{rendition_dir / placement.file_name, library_dir / temp_name};
  // Both names are single components by construction; keep it that way.
  if (target.destination.parent_path() != rendition_dir || target.temporary.parent_path() != library_dir) {
    return std::nullopt;
  }
  return target;
}

// Where each entry goes, decided before anything is written, so that the whole pack can be
// weighed against the free space first.
struct ExtractPlan {
  std::vector<std::optional<Target>> targets;  // one per entry, empty for what is no track
  std::uint64_t declared_total = 0;
  std::optional<fs::path> first_destination;
};

ExtractPlan plan_extraction(const std::vector<archive::RawEntry>& entries, const fs::path& library_dir) {
  ExtractPlan plan;
  plan.targets.resize(entries.size());
  for (std::uint64_t index = 0; index < entries.size(); ++index) {
    const archive::RawEntry& raw = entries[index];
    if (raw.name.find('\0') != std::string::npos) continue;
    const std::string name = entry_name_text(raw);
    const bool backslash_separates = !raw.utf8_flag && name.find('/') == std::string::npos;
    const auto placement = place_entry(name, backslash_separates);
    // A link entry would be written as a file holding its target's name; it is no track.
    if (!placement || archive::is_symlink(raw)) continue;
    auto target = target_of(library_dir, *placement, index);
    if (!target) continue;
    plan.declared_total = raw.size > UINT64_MAX - plan.declared_total ? UINT64_MAX : plan.declared_total + raw.size;
    if (!plan.first_destination) plan.first_destination = target->destination;
    plan.targets[index] = std::move(target);
  }
  return plan;
}

// The tracks must fit with the reserve to spare; the text names the first one.
std::expected<void, Failure> check_room(const fs::path& library_dir, const ExtractPlan& plan, std::uint64_t reserve) {
  if (!plan.first_destination) return {};
  const auto free = detail::free_bytes_at(library_dir);
  if (free && (*free < reserve || *free - reserve < plan.declared_total)) {
    return std::unexpected(
        Failure{Fault::track_unwritable, path_text(*plan.first_destination), detail::system_error_text(ENOSPC)});
  }
  return {};
}

// The rendition folders, without the temporary files of an extraction that was killed.
std::expected<void, Failure> prepare_library(const fs::path& library_dir) {
  for (const std::string_view rendition : detail::kRenditions) {
    std::error_code ec;
    // A link in a folder's place would take the tracks out of the library.
    if (fs::is_symlink(fs::symlink_status(library_dir / rendition, ec))) {
      return std::unexpected(
          Failure{Fault::folder_uncreatable, std::string(rendition), "es un enlace, no una carpeta"});
    }
    fs::create_directories(library_dir / rendition, ec);
    if (ec) return std::unexpected(Failure{Fault::folder_uncreatable, std::string(rendition), ec.message()});
  }
  remove_stale_temporaries(library_dir);
  return {};
}

// One entry written out under its temporary name, not yet on the device nor in its place.
struct WrittenTrack {
  Fd file;
  TempFile temp;
  const Target* target;
  std::uint64_t index;
};

// Writes one entry to its temporary file.
std::expected<WrittenTrack, Failure> write_track(EntryReader entry, const archive::RawEntry& raw, std::uint64_t index,
                                                 const Target& target) {
  Fd out(::open(target.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out) {
    return std::unexpected(
        Failure{Fault::temporary_uncreatable, path_text(target.temporary), detail::system_error_text(errno)});
  }
  TempFile temp(target.temporary);
  if (auto copied = copy_entry(entry, out.get(), raw.size, path_text(target.destination)); !copied) {
    return std::unexpected(std::move(copied.error()));
  }
  return WrittenTrack{std::move(out), std::move(temp), &target, index};
}

// The synced temporary file takes the track's name. The rename replaces an older track in one
// step, so readers always find a complete file.
std::expected<void, Failure> place_track(const Target& target) {
  // Only an empty folder squatting on the name is cleared first.
  struct stat dest_st {};
  if (lstat(target.destination.c_str(), &dest_st) == 0 && S_ISDIR(dest_st.st_mode)) {
    ::rmdir(target.destination.c_str());
  }
  if (::rename(target.temporary.c_str(), target.destination.c_str()) != 0) {
    return std::unexpected(
        Failure{Fault::track_unsaved, path_text(target.destination), detail::system_error_text(errno)});
  }
  return {};
}

// Written tracks wait under their temporary names until one sync of the file system has put them
// all on the device, then take their names in archive order. A sync per track flushed the
// device's cache once per track: a pack of small tracks installed about twice as slowly as
// unzip followed by one sync.
class PendingTracks {
 public:
  static constexpr std::size_t kMaxTracks = 64;
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{32} << 20;

  [[nodiscard]] bool full() const { return tracks_.size() >= kMaxTracks || bytes_ >= kMaxBytes; }

  void add(WrittenTrack track, std::uint64_t bytes) {
    bytes_ += bytes;
    tracks_.push_back(std::move(track));
  }

  // Every pending track on the device and in its place; `installed` hears each one's index. On a
  // failure the tracks before the failing one stay installed and those after it are dropped.
  std::expected<void, Failure> install(const std::function<void(std::uint64_t)>& installed) {
    std::vector<WrittenTrack> tracks = std::exchange(tracks_, {});
    bytes_ = 0;
    if (tracks.empty()) return {};
    // The temporary files share the library folder, so one file system holds them all. When its
    // sync fails, each track's own sync tells which one cannot be kept.
    const bool all_synced = ::syncfs(tracks.front().file.get()) == 0;
    for (WrittenTrack& track : tracks) {
      if (!all_synced && ::fsync(track.file.get()) != 0) {
        return std::unexpected(
            Failure{Fault::track_unsynced, path_text(track.target->destination), detail::system_error_text(errno)});
      }
      track.file.reset();
      if (auto placed = place_track(*track.target); !placed) return placed;
      track.temp.keep();
      installed(track.index);
    }
    return {};
  }

 private:
  std::vector<WrittenTrack> tracks_;
  std::uint64_t bytes_ = 0;
};

}  // namespace

std::expected<void, Failure> extract_zip_into_dir(AppHandle& app, const fs::path& zip, const fs::path& library_dir) {
  return detail::extract_path(app, zip, library_dir, {});
}

namespace detail {

std::expected<void, Failure> extract_path(AppHandle& app, const fs::path& zip, const fs::path& library_dir,
                                          const ExtractOptions& options) {
  auto opened = open_regular(zip);
  if (!opened) {
    const int errnum = opened.error().errnum;
    return std::unexpected(Failure{
        Fault::zip_unopenable, {}, errnum != 0 ? system_error_text(errnum) : std::string("no es un archivo regular")});
  }
  return extract_archive(app, std::move(*opened), library_dir, options);
}

std::expected<void, Failure> extract_archive(AppHandle& app, Fd zip, const fs::path& library_dir,
                                             const ExtractOptions& options) {
  auto checked = open_checked(zip);
  if (!checked) return std::unexpected(checked.error());
  const archive::ZipLayout& layout = *checked;
  const ExtractPlan plan = plan_extraction(layout.entries, library_dir);
  if (auto room = check_room(library_dir, plan, options.free_space_reserve); !room) return room;
  if (audio_task_cancelled()) return std::unexpected(Failure{Fault::cancelled});
  if (auto prepared = prepare_library(library_dir); !prepared) return prepared;

  const std::uint64_t entries = plan.targets.size();
  auto last_event = Clock::now();
  emit_progress(app, "extracting", 0, entries, "Extrayendo pistas de audio...");

  std::uint64_t tracks_written = 0;
  const auto installed = [&](std::uint64_t index) {
    ++tracks_written;
    const auto now = Clock::now();
    if (now - last_event >= kExtractThrottle || index + 1 == entries) {
      emit_progress(app, "extracting", index + 1, entries,
                    "Extrayendo audios (" + std::to_string(tracks_written) + " pistas)...");
      last_event = now;
    }
  };
  PendingTracks pending;
  // A failure ends the run; the tracks written before it are installed first.
  const auto stop = [&](Failure error) -> std::expected<void, Failure> {
    if (auto kept = pending.install(installed); !kept) return kept;
    return std::unexpected(std::move(error));
  };
  for (std::uint64_t index = 0; index < entries; ++index) {
    if (audio_task_cancelled()) return stop(Failure{Fault::cancelled});
    // Every entry is opened, track or not, so that a damaged one fails the import.
    auto entry = archive::open_entry(zip.get(), layout, index);
    if (!entry) return stop(entry_read_error(index, std::move(entry.error())));
    const std::optional<Target>& target = plan.targets[index];
    if (!target) continue;
    const archive::RawEntry& raw = layout.entries[index];
    auto written = write_track(std::move(*entry), raw, index, *target);
    if (!written) return stop(std::move(written.error()));
    pending.add(std::move(*written), raw.size);
    if (pending.full()) {
      if (auto kept = pending.install(installed); !kept) return kept;
    }
  }
  if (auto kept = pending.install(installed); !kept) return kept;
  if (tracks_written == 0) return std::unexpected(Failure{Fault::zip_no_tracks});
  return {};
}

}  // namespace detail

}  // namespace orvela::audio_pack
