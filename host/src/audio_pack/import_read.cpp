#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"
#include "base/thread_pool.hpp"

namespace orvela::audio_pack {

namespace {

// A track named in its rendition folder: the folder opened as a folder (not through a link), so
// that the name is looked at and opened in that very folder, as the status counted it.
struct TrackRef {
  std::shared_ptr<Fd> folder;
  std::string name;
  fs::path path;  // for the texts
};

detail::TrackKind kind_at(int folder, const std::string& name, std::uint64_t& size) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return detail::TrackKind::none;
  size = static_cast<std::uint64_t>(st.st_size);
  return detail::track_kind(name, st);
}

// First entry of the folder, in listing order, that is a track named key + "...mp3".
std::optional<std::string> find_by_key(int folder, std::string_view key) {
  const DirHandle dir(fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0)));
  if (!dir) return std::nullopt;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): each directory stream is read by one thread only.
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!name.starts_with(key) || !is_valid_utf8(name)) continue;
    std::uint64_t size = 0;
    if (kind_at(folder, name, size) == detail::TrackKind::track) return name;
  }
  return std::nullopt;
}

// "850 KB", "3,8 MB", "1,5 GB", as the page writes sizes.
std::string size_text(std::uint64_t bytes) {
  constexpr std::array<std::pair<double, const char*>, 3> kUnits = {
      {{1024.0 * 1024 * 1024, "GB"}, {1024.0 * 1024, "MB"}, {1024.0, "KB"}}};
  const auto b = static_cast<double>(bytes);
  for (const auto& [scale, unit] : kUnits) {
    if (b < scale) continue;
    const double value = b / scale;
    std::array<char, 32> buf{};
    // Rounded up: a file just over the limit must not read as the limit itself.
    if (value >= 10) {
      std::snprintf(buf.data(), buf.size(), "%.0f %s", std::ceil(value), unit);
    } else {
      std::snprintf(buf.data(), buf.size(), "%.1f %s", std::ceil(value * 10) / 10, unit);
    }
    std::string text = buf.data();
    if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
    return text;
  }
  return std::to_string(bytes) + " bytes";
}

struct ReadFailure {
  bool not_regular = false;          // the name no longer holds a regular file
  std::optional<std::uint64_t> big;  // it grew past what a recording can be: its size
  std::string text;
};

std::expected<FileBody, ReadFailure> open_track(const TrackRef& track) {
  Fd fd(::openat(track.folder->get(), track.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // A link put in the track's place since it was looked at is refused by the open itself.
  if (!fd) return std::unexpected(ReadFailure{errno == ELOOP, {}, detail::system_error_text(errno)});
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(ReadFailure{false, {}, detail::system_error_text(errno)});
  switch (detail::track_kind(track.name, st)) {
    case detail::TrackKind::none: return std::unexpected(ReadFailure{true, {}, {}});
    case detail::TrackKind::too_large:
      return std::unexpected(ReadFailure{false, static_cast<std::uint64_t>(st.st_size), {}});
    case detail::TrackKind::track: break;
  }
  // Blocking reads from here on; a regular file never makes them wait for a writer.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return FileBody{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

// The track `filename` names in the active library, or why there is none.
std::expected<TrackRef, Failure> find_track(AppHandle& app, const std::string& rendition, const std::string& filename) {
  auto active = detail::resolve_active_library(app);
  if (!active) return std::unexpected(active.error());
  if (active->status.total_count == 0) return std::unexpected(Failure{Fault::no_local_tracks});

  const auto name = detail::last_component(filename);
  if (!name) return std::unexpected(Failure{Fault::bad_track_name});

  const fs::path folder_path = active->dir / detail::rendition_folder_for(rendition);
  const fs::path candidate = folder_path / *name;
  auto opened = detail::open_folder(folder_path);
  if (!opened) return std::unexpected(Failure{Fault::track_not_found, path_text(candidate)});
  const auto folder = std::make_shared<Fd>(std::move(*opened));

  std::uint64_t size = 0;
  switch (kind_at(folder->get(), *name, size)) {
    case detail::TrackKind::track: return TrackRef{folder, *name, candidate};
    case detail::TrackKind::too_large:
      return std::unexpected(Failure{Fault::track_too_large, path_text(candidate), size_text(size)});
    case detail::TrackKind::none: break;
  }
  if (auto key = detail::fallback_key(*name)) {
    if (auto found = find_by_key(folder->get(), *key)) return TrackRef{folder, *found, folder_path / *found};
  }
  return std::unexpected(Failure{Fault::track_not_found, path_text(candidate)});
}

// Runs `work` on a blocking worker and turns its failure into the command's.
template <class T, class Work> std::expected<T, Failure> on_worker(const fs::path& track, Work work) {
  std::expected<T, ReadFailure> result;
  auto done = blocking_pool().submit([&result, &work] { result = work(); });
  try {
    done.get();
  } catch (...) {
    result = std::unexpected(ReadFailure{false, {}, "background task failed"});
  }
  if (result) return std::move(*result);
  const ReadFailure& failed = result.error();
  if (failed.not_regular) return std::unexpected(Failure{Fault::track_not_found, path_text(track)});
  if (failed.big) return std::unexpected(Failure{Fault::track_too_large, path_text(track), size_text(*failed.big)});
  return std::unexpected(Failure{Fault::track_unreadable, path_text(track), failed.text});
}

}  // namespace

std::expected<AudioStatus, Failure> import_audio_zip(AppHandle& app, const std::string& zip_path) {
  return detail::import_audio_zip_with(app, zip_path, {});
}

namespace detail {

std::expected<AudioStatus, Failure> import_audio_zip_with(AppHandle& app, const std::string& zip_path,
                                                          const ExtractOptions& options) {
  auto busy = BusyGuard::acquire();
  if (!busy) return std::unexpected(busy.error());

  const fs::path zip(zip_path);
  if (zip_path.empty() || !is_regular_following_links(zip)) return std::unexpected(Failure{Fault::zip_missing});
  // The name is opened once, without waiting, and checked again on what was opened: it may
  // have become a FIFO since the check above.
  auto opened = open_regular(zip);
  if (!opened) {
    if (opened.error().errnum == 0) return std::unexpected(Failure{Fault::zip_missing});
    return std::unexpected(Failure{Fault::zip_unopenable, {}, system_error_text(opened.error().errnum)});
  }
  auto library = app_orvela_dir(app);
  if (!library) return std::unexpected(library.error());
  // Another copy of the program installing into the same library has it until it is done.
  auto locked = LibraryLock::acquire(library->parent_path());
  if (!locked) return std::unexpected(locked.error());

  auto work = blocking_pool().submit([&app, fd = std::make_shared<Fd>(std::move(*opened)), dir = *library, options] {
    return extract_archive(app, std::move(*fd), dir, options);
  });
  std::expected<void, Failure> extracted;
  try {
    extracted = work.get();
  } catch (...) {
    return std::unexpected(Failure{Fault::worker_lost, {}, worker_failure_text(std::current_exception())});
  }
  if (!extracted) return std::unexpected(extracted.error());

  auto status = resolve_active_status(app);
  if (!status) return std::unexpected(status.error());
  emit_progress(app, "done", status->total_count, status->total_count,
                "Audios importados correctamente para uso sin internet.");
  return status;
}

}  // namespace detail

std::expected<FileBody, Failure> open_hymn_audio(AppHandle& app, const std::string& rendition,
                                                 const std::string& filename) {
  auto track = find_track(app, rendition, filename);
  if (!track) return std::unexpected(track.error());
  return on_worker<FileBody>(track->path, [&track] { return open_track(*track); });
}

}  // namespace orvela::audio_pack
