#include <cerrno>
#include <exception>
#include <memory>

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

// First entry of `folder`, in listing order, that is a regular file named key + "...mp3".
std::optional<fs::path> find_by_key(const fs::path& folder, std::string_view key) {
  const DirHandle dir(opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): each directory stream is read by one thread only.
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(key) || !is_valid_utf8(name)) continue;
    const std::string lowered = detail::ascii_lower(name);
    if (!lowered.ends_with(".mp3")) continue;
    const fs::path candidate = folder / name;
    if (detail::is_regular_following_links(candidate)) return candidate;
  }
  return std::nullopt;
}

struct ReadFailure {
  bool not_regular = false;  // the name no longer holds a regular file
  std::string text;
};

std::expected<FileBody, ReadFailure> open_track(const fs::path& path) {
  auto opened = detail::open_regular(path);
  if (!opened) {
    const int errnum = opened.error().errnum;
    if (errnum == 0) return std::unexpected(ReadFailure{true, {}});
    return std::unexpected(ReadFailure{false, detail::system_error_text(errnum)});
  }
  struct stat st {};
  if (::fstat(opened->get(), &st) != 0) return std::unexpected(ReadFailure{false, detail::system_error_text(errno)});
  return FileBody{std::move(*opened), static_cast<std::uint64_t>(st.st_size)};
}

// The path of the track `filename` names in the active library, or why there is none.
std::expected<fs::path, Failure> find_track(AppHandle& app, const std::string& rendition, const std::string& filename) {
  auto active = detail::resolve_active_library(app);
  if (!active) return std::unexpected(active.error());
  if (active->status.total_count == 0) return std::unexpected(Failure{Fault::no_local_tracks});

  const auto name = detail::last_component(filename);
  if (!name) return std::unexpected(Failure{Fault::bad_track_name});

  const fs::path folder = active->dir / detail::rendition_folder_for(rendition);
  fs::path candidate = folder / *name;
  if (!detail::is_regular_following_links(candidate)) {
    if (auto key = detail::fallback_key(*name)) {
      if (auto found = find_by_key(folder, *key)) candidate = *found;
    }
  }
  if (!detail::is_regular_following_links(candidate)) {
    return std::unexpected(Failure{Fault::track_not_found, path_text(candidate)});
  }
  return candidate;
}

// Runs `work` on a blocking worker and turns its failure into the command's.
template <class T, class Work> std::expected<T, Failure> on_worker(const fs::path& track, Work work) {
  std::expected<T, ReadFailure> result;
  auto done = blocking_pool().submit([&result, &work] { result = work(); });
  try {
    done.get();
  } catch (...) {
    result = std::unexpected(ReadFailure{false, "background task failed"});
  }
  if (result) return std::move(*result);
  if (result.error().not_regular) return std::unexpected(Failure{Fault::track_not_found, path_text(track)});
  return std::unexpected(Failure{Fault::track_unreadable, path_text(track), std::move(result.error().text)});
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
  return on_worker<FileBody>(*track, [&track] { return open_track(*track); });
}

}  // namespace orvela::audio_pack
