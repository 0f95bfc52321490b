#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "base/handle.hpp"
#include "base/text.hpp"

namespace orvela::audio_pack {

std::atomic<bool> AUDIO_TASK_ACTIVE{false};

namespace {
// The flag and the cancel request change together, so a request can only reach the task that
// was running when it was made.
std::mutex task_mutex;
std::atomic<bool> task_cancelled{false};
}  // namespace

std::expected<BusyGuard, Failure> BusyGuard::acquire() {
  const std::lock_guard lock(task_mutex);
  if (AUDIO_TASK_ACTIVE.exchange(true)) return std::unexpected(Failure{Fault::busy});
  task_cancelled.store(false);
  return BusyGuard();
}

BusyGuard::~BusyGuard() {
  if (!owns_) return;
  const std::lock_guard lock(task_mutex);
  task_cancelled.store(false);
  AUDIO_TASK_ACTIVE.store(false);
}

void cancel_audio_task() {
  const std::lock_guard lock(task_mutex);
  if (AUDIO_TASK_ACTIVE.load()) task_cancelled.store(true);
}

bool audio_task_cancelled() { return task_cancelled.load(std::memory_order_relaxed); }

void to_json(nlohmann::ordered_json& j, const AudioStatus& s) {
  j = nlohmann::ordered_json::object();
  j["ready"] = s.ready;
  j["cantadoCount"] = s.cantado_count;
  j["instrumentalCount"] = s.instrumental_count;
  j["acapellaCount"] = s.acapella_count;
  j["totalCount"] = s.total_count;
  j["installedBytes"] = s.installed_bytes;
  j["targetDir"] = s.target_dir;
  j["foundDownloadZip"] = s.found_download_zip ? nlohmann::ordered_json(*s.found_download_zip) : nullptr;
}

void to_json(nlohmann::ordered_json& j, const AudioProgress& p) {
  j = nlohmann::ordered_json::object();
  j["stage"] = p.stage;
  j["processed"] = p.processed;
  j["total"] = p.total;
  j["message"] = p.message;
}

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

std::expected<fs::path, Failure> app_orvela_dir(const AppHandle& app) {
  auto base = app.app_data_dir();
  if (!base) return std::unexpected(Failure{Fault::data_dir_unresolved, {}, base.error()});
  return *base / "orvela";
}

std::pair<std::uint64_t, std::uint64_t> count_mp3_in_dir(const fs::path& dir) {
  // A link in the folder's place is not followed: the reads do not follow it either.
  auto folder = detail::open_folder(dir);
  if (!folder) return {0, 0};
  const DirHandle handle(fdopendir(folder->get()));
  if (!handle) return {0, 0};
  (void)folder->release();  // the listing owns it now
  const int fd = dirfd(handle.get());
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): each directory stream is read by one thread only.
  while (const dirent* entry = readdir(handle.get())) {
    if (!detail::has_mp3_extension(entry->d_name)) continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (detail::track_kind(entry->d_name, st) != detail::TrackKind::track) continue;
    bytes += static_cast<std::uint64_t>(st.st_size);
    ++count;
  }
  return {count, bytes};
}

AudioStatus inspect_orvela_dir(const fs::path& dir) {
  AudioStatus s;
  const std::array<std::uint64_t*, 3> counts = {&s.cantado_count, &s.instrumental_count, &s.acapella_count};
  // The call blocks the UI thread and is nearly all metadata reads: the three folders are read
  // at once.
  std::array<std::pair<std::uint64_t, std::uint64_t>, 3> found{};
  {
    std::array<std::jthread, 2> helpers;
    for (std::size_t i = 1; i < 3; ++i) {
      auto scan = [&found, &dir, i] { found[i] = count_mp3_in_dir(dir / detail::kRenditions[i]); };
      try {
        helpers[i - 1] = std::jthread(scan);
      } catch (const std::system_error&) {
        scan();  // no thread to spare: read it here
      }
    }
    found[0] = count_mp3_in_dir(dir / detail::kRenditions[0]);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    *counts[i] = found[i].first;
    s.total_count += found[i].first;
    s.installed_bytes += found[i].second;
  }
  s.ready =
      s.cantado_count >= kReadyMinimum && s.instrumental_count >= kReadyMinimum && s.acapella_count >= kReadyMinimum;
  s.target_dir = path_text(dir);
  return s;
}

namespace {

bool exists_following_links(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

}  // namespace

namespace detail {

std::expected<ActiveLibrary, Failure> resolve_active_library(const AppHandle& app) {
  std::optional<std::string> found_zip;
  if (auto downloads = app.download_dir()) {
    const auto candidate = *downloads / contract::kPackFileName;
    if (detail::is_regular_following_links(candidate)) found_zip = path_text(candidate);
  }

  auto primary_dir = app_orvela_dir(app);
  if (!primary_dir) return std::unexpected(primary_dir.error());

  ActiveLibrary primary{inspect_orvela_dir(*primary_dir), *primary_dir};
  primary.status.found_download_zip = found_zip;
  if (primary.status.ready) return primary;

  std::optional<ActiveLibrary> best;
  if (primary.status.total_count > 0) best = primary;

  using Base = std::expected<fs::path, std::string> (AppHandle::*)() const;
  for (const Base base_of :
       {static_cast<Base>(&AppHandle::app_local_data_dir), static_cast<Base>(&AppHandle::resource_dir)}) {
    auto base = (app.*base_of)();
    if (!base) continue;
    ActiveLibrary candidate{{}, *base / "orvela"};
    // On Linux the local data folder is the data folder: a second scan could not win.
    if (candidate.dir == primary.dir) continue;
    if (!exists_following_links(candidate.dir)) continue;
    candidate.status = inspect_orvela_dir(candidate.dir);
    candidate.status.found_download_zip = found_zip;
    if (candidate.status.ready) return candidate;
    const auto total = candidate.status.total_count;
    if (best ? total > best->status.total_count : total > 0) best = std::move(candidate);
  }
  return best ? std::move(*best) : std::move(primary);
}

}  // namespace detail

std::expected<AudioStatus, Failure> resolve_active_status(const AppHandle& app) {
  auto active = detail::resolve_active_library(app);
  if (!active) return std::unexpected(active.error());
  return std::move(active->status);
}

void emit_progress(AppHandle& app, std::string_view stage, std::uint64_t processed, std::uint64_t total,
                   std::string message) {
  const AudioProgress progress{std::string(stage), processed, total, std::move(message)};
  // A lost event must not stop the task that reports it.
  try {
    (void)app.emit(contract::kProgressEvent, nlohmann::ordered_json(progress));
  } catch (...) {
  }
}

std::expected<AudioStatus, Failure> get_audio_status(AppHandle& app) { return resolve_active_status(app); }

}  // namespace orvela::audio_pack
