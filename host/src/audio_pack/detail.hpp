#pragma once
// Helpers shared by the audio_pack sources and their tests; not part of the command surface.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "audio_pack/audio_pack.hpp"
#include "base/handle.hpp"
#include "bridge/contract.hpp"

namespace orvela::audio_pack::detail {

inline constexpr std::array<std::string_view, 3> kRenditions = {"cantado", "instrumental", "acapella"};

using Clock = std::chrono::steady_clock;

// Room that installing must leave free on the library's file system.
inline constexpr std::uint64_t kFreeSpaceReserve = std::uint64_t{512} * 1024 * 1024;
// A download with no byte received for this long is given up.
inline constexpr std::chrono::milliseconds kStallLimit{60'000};
// A file larger than this is no recording (the pack's tracks are a few megabytes): the status does
// not count it and it is never read.
inline constexpr std::uint64_t kMaxTrackBytes = std::uint64_t{100} * 1024 * 1024;

// Free bytes for an unprivileged writer on the file system holding `p` (or its nearest existing
// parent); nothing when it cannot be asked.
std::optional<std::uint64_t> free_bytes_at(const fs::path& p);

// The system's text for an errno value ("No such file or directory").
std::string system_error_text(int errnum);

// A regular file, following links.
bool is_regular_following_links(const fs::path& p);

// Opens `p` for reading (links followed) without ever waiting: a FIFO or device put in place
// of the file would hold open(2) or read(2) until a writer comes, so only what fstat calls a
// regular file is kept. `errnum` is 0 when the name opened but is not a regular file.
struct OpenFailure {
  int errnum = 0;
};
std::expected<Fd, OpenFailure> open_regular(const fs::path& p);

// --- what a track is: one rule for the status, the reads and the extraction ---
// "mp3" in any letter case as a three-letter extension; a leading dot alone starts none.
bool has_mp3_extension(std::string_view name);
enum class TrackKind { track, none, too_large };
// An entry of a rendition folder by its name and its own metadata (a link is not followed): a
// track is a regular file named *.mp3 of 1 byte to kMaxTrackBytes.
TrackKind track_kind(std::string_view name, const struct stat& own);
// A folder opened to look at its entries relative to it; a link in its place is not followed.
std::expected<Fd, int> open_folder(const fs::path& folder);

// Installs into one library take turns across processes as well: an advisory lock (flock) on the
// folder that holds the library and the download's working files (the app data folder), held by
// a download or an import from start to end. While another process holds it this one is
// refused at once, as the busy flag refuses within a process. The library folder itself is not
// the one locked: an archive refused before anything is written leaves no library folder behind.
class LibraryLock {
 public:
  static std::expected<LibraryLock, Failure> acquire(const fs::path& data_dir);

 private:
  LibraryLock() = default;
  Fd fd_;
};

// The text of a blocking worker's failure, for "Fallo tarea de extraccion: ".
std::string worker_failure_text(const std::exception_ptr& error);

// Valid UTF-8 in Unicode normalisation form C (composed: "o" + U+0301 becomes "ó").
std::string nfc(std::string_view utf8);

bool ascii_iequals(std::string_view a, std::string_view b);
std::string ascii_lower(std::string_view text);

// "cantado", "instrumental" or "acapella" when `part` names one of them in any letter case.
std::optional<std::string_view> rendition_of(std::string_view part);

// The active library's status together with its directory as the file system names it
// (the status carries it only as display text).
struct ActiveLibrary {
  AudioStatus status;
  fs::path dir;
};
std::expected<ActiveLibrary, Failure> resolve_active_library(const AppHandle& app);

struct ExtractOptions {
  // The archive's tracks must fit with this much to spare.
  std::uint64_t free_space_reserve = kFreeSpaceReserve;
};

// extract_zip_into_dir on an archive already opened with open_regular.
std::expected<void, Failure> extract_archive(AppHandle& app, Fd zip, const fs::path& library_dir,
                                             const ExtractOptions& options = {});
std::expected<void, Failure> extract_path(AppHandle& app, const fs::path& zip, const fs::path& library_dir,
                                          const ExtractOptions& options);
std::expected<AudioStatus, Failure> import_audio_zip_with(AppHandle& app, const std::string& zip_path,
                                                          const ExtractOptions& options);

// --- track reading ---
// The folder of a rendition argument: anything unknown reads "cantado".
std::string_view rendition_folder_for(std::string_view rendition);
// Last component of `filename` taken as a path; nothing for "", "/", "." or a final "..".
std::optional<std::string> last_component(std::string_view filename);
// Leading ASCII digits as a u32 written with at least three digits ("7.mp3" -> "007").
std::optional<std::string> fallback_key(std::string_view filename);

// --- download ---
enum class UrlKind { refused, https, loopback_http };
UrlKind classify_download_url(std::string_view url);
// "Not Found" for 404; "<unknown status code>" for codes nobody registered.
std::string_view http_reason_phrase(long code);
std::string downloading_message(std::uint64_t received, std::uint64_t announced);

struct DownloadOptions {
  // Root certificates to trust instead of the system store; only tests set it, for their
  // own HTTPS server on the loopback interface.
  std::optional<fs::path> ca_file;
  std::chrono::milliseconds stall_limit = kStallLimit;
  // The body stops once it would leave less than this free; the extraction uses it too.
  std::uint64_t free_space_reserve = kFreeSpaceReserve;
};
// "Descarga interrumpida: " reason when no byte came for `limit`.
std::string stall_reason(std::chrono::milliseconds limit);
// The transfer alone: GET `url` and stream the body into `part`, with the "downloading"
// events. Fails with the command's texts; an interrupted body removes `part`.
std::expected<void, Failure> fetch_to_file(AppHandle& app, const std::string& url, UrlKind kind, const fs::path& part,
                                           const DownloadOptions& options);
std::expected<AudioStatus, Failure> download_audio_pack_with(AppHandle& app, const std::string& url,
                                                             const DownloadOptions& options);

}  // namespace orvela::audio_pack::detail
