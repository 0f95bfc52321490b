#pragma once
// The offline audio library: where it lives, its status, installing a pack (download or import)
// and reading single tracks. No GTK here: the application is reached through AppHandle.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "audio_pack/failure.hpp"
#include "base/file_body.hpp"
#include "runtime/app_handle.hpp"

namespace orvela::audio_pack {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kReadyMinimum = 600;

struct AudioStatus {
  bool ready = false;
  std::uint64_t cantado_count = 0;
  std::uint64_t instrumental_count = 0;
  std::uint64_t acapella_count = 0;
  std::uint64_t total_count = 0;
  std::uint64_t installed_bytes = 0;
  std::string target_dir;
  std::optional<std::string> found_download_zip;
};

struct AudioProgress {
  std::string stage;
  std::uint64_t processed = 0;
  std::uint64_t total = 0;
  std::string message;
};

// The records as the page receives them (nlohmann's conversion: ordered_json(status)).
void to_json(nlohmann::ordered_json& j, const AudioStatus& s);
void to_json(nlohmann::ordered_json& j, const AudioProgress& p);

// True while a download or an import runs. Only BusyGuard touches it.
extern std::atomic<bool> AUDIO_TASK_ACTIVE;

// Asks the running download or import, if any, to stop; it then fails as Fault::cancelled.
// A request made while nothing runs is forgotten, so it never stops a later task.
void cancel_audio_task();
// True once the task that holds the busy flag has been asked to stop.
bool audio_task_cancelled();

// Holds the busy flag for one download or import and gives it back on every way out,
// including unwinding. A guard that did not get the flag never releases it.
class BusyGuard {
 public:
  // Fails as Fault::busy when another task holds the flag.
  static std::expected<BusyGuard, Failure> acquire();
  BusyGuard(BusyGuard&& other) noexcept : owns_(std::exchange(other.owns_, false)) {}
  BusyGuard& operator=(BusyGuard&&) = delete;
  BusyGuard(const BusyGuard&) = delete;
  ~BusyGuard();

 private:
  BusyGuard() = default;
  bool owns_ = true;
};

// Path as text for the UI: invalid UTF-8 becomes U+FFFD.
std::string path_text(const fs::path& path);

std::expected<fs::path, Failure> app_orvela_dir(const AppHandle& app);
// (track count, bytes of the counted folder's regular .mp3 files); never fails.
std::pair<std::uint64_t, std::uint64_t> count_mp3_in_dir(const fs::path& dir);
AudioStatus inspect_orvela_dir(const fs::path& dir);
std::expected<AudioStatus, Failure> resolve_active_status(const AppHandle& app);
void emit_progress(AppHandle& app, std::string_view stage, std::uint64_t processed, std::uint64_t total,
                   std::string message);

// Installs the tracks of `zip` into `library_dir`. Runs on a blocking worker.
std::expected<void, Failure> extract_zip_into_dir(AppHandle& app, const fs::path& zip, const fs::path& library_dir);

// Commands. The three asynchronous ones run on a task-pool thread and hand their blocking
// work (extraction, file read) to blocking_pool(), waiting for it.
std::expected<AudioStatus, Failure> get_audio_status(AppHandle& app);
std::expected<AudioStatus, Failure> import_audio_zip(AppHandle& app, const std::string& zip_path);
// The track of `rendition` that `filename` names in the active library, opened: the command
// read_hymn_audio answers from the descriptor, so the bytes are read while they reach the page.
std::expected<FileBody, Failure> open_hymn_audio(AppHandle& app, const std::string& rendition,
                                                 const std::string& filename);
std::expected<AudioStatus, Failure> download_audio_pack(AppHandle& app, const std::string& url);

}  // namespace orvela::audio_pack
