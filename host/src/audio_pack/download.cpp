#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "base/handle.hpp"
#include "base/thread_pool.hpp"

namespace orvela::audio_pack {

namespace {
using CurlPtr = Handle<CURL*, curl_easy_cleanup>;
using CurlMultiPtr = Handle<CURLM*, curl_multi_cleanup>;
using CurlUrlPtr = Handle<CURLU*, curl_url_cleanup>;
using CurlTextPtr = Handle<char*, curl_free>;
}  // namespace

namespace detail {

UrlKind classify_download_url(std::string_view url) {
  if (url.starts_with("https://")) return UrlKind::https;
  for (const std::string_view prefix : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")}) {
    if (!url.starts_with(prefix)) continue;
    const auto rest = url.substr(prefix.size());
    if (!rest.empty() && rest.front() != ':' && rest.front() != '/') return UrlKind::refused;
    // "http://127.0.0.1:x@example.org/" starts right but names another host.
    const CurlUrlPtr parsed(curl_url());
    if (!parsed) return UrlKind::refused;
    if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
      // Unparsable: the client will refuse it when connecting, with its own text.
      return UrlKind::loopback_http;
    }
    CurlTextPtr host;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, host.out(), 0) != CURLUE_OK) {
      return UrlKind::refused;
    }
    const std::string_view h = host.get();
    return h == "127.0.0.1" || h == "localhost" ? UrlKind::loopback_http : UrlKind::refused;
  }
  return UrlKind::refused;
}

}  // namespace detail

namespace {

constexpr auto kDownloadThrottle = std::chrono::milliseconds(150);
// How long the transfer loop sleeps at most before it looks at the cancel request and the clock.
constexpr int kPollMilliseconds = 100;

struct Transfer {
  AppHandle* app = nullptr;
  CURL* curl = nullptr;
  fs::path part;
  Fd fd;
  bool saw_location = false;
  bool head_done = false;  // the final response head arrived
  bool status_refused = false;
  long status = 0;
  int create_errno = 0;
  int write_errno = 0;
  std::uint64_t reserve = 0;
  std::uint64_t received = 0;
  std::uint64_t announced = 0;
  detail::Clock::time_point last_event{};
  detail::Clock::time_point last_byte{};
};

// True when writing `n` more bytes would leave less than the reserve free. The server's
// announced length is not trusted: what counts is what arrives.
bool leaves_too_little(int fd, std::uint64_t n, std::uint64_t reserve) {
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) != 0) return false;
  const auto free = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return free < reserve || free - reserve < n;
}

bool is_success(long code) { return code >= 200 && code <= 299; }

// Megabytes with one decimal, as Spanish writes them ("12,3").
std::string megabytes(std::uint64_t bytes) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::string text = buf.data();
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

Failure cut_short(const Transfer& t) {
  return Failure{Fault::download_cut_short, megabytes(t.received), t.announced > 0 ? megabytes(t.announced) : ""};
}

// Whether `tail`, the last bytes of an archive, ends with the record every archive ends with: its
// signature, 22 bytes in all, and its comment reaching exactly to the end.
bool ends_with_end_record(std::string_view tail) {
  constexpr std::string_view kSignature = "PK\x05\x06";
  constexpr std::size_t kRecord = 22;
  if (tail.size() < kRecord) return false;
  for (std::size_t at = tail.size() - kRecord + 1; at-- > 0;) {
    if (tail.substr(at, kSignature.size()) != kSignature) continue;
    const auto comment = static_cast<std::size_t>(static_cast<unsigned char>(tail[at + 20])) |
                         (static_cast<std::size_t>(static_cast<unsigned char>(tail[at + 21])) << 8U);
    if (at + kRecord + comment == tail.size()) return true;
  }
  return false;
}

// A body that begins as a ZIP archive but lacks the record every archive ends with stopped
// before its end (a server that gives no length can only say so by closing).
bool zip_without_its_end(const fs::path& file) {
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || st.st_size < 4) return false;
  std::array<char, 4> head{};
  if (::pread(fd.get(), head.data(), head.size(), 0) != 4 || std::string_view(head.data(), 4) != "PK\x03\x04") {
    return false;
  }
  // The end record (22 bytes and a comment of up to 65,535) lies in the last 65,557 bytes.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t tail = std::min<std::uint64_t>(size, 22 + 65535);
  std::string bytes(tail, '\0');
  if (::pread(fd.get(), bytes.data(), tail, static_cast<off_t>(size - tail)) != static_cast<ssize_t>(tail))
    return false;
  return !ends_with_end_record(bytes);
}

Failure status_failure(long code) {
  return Failure{Fault::http_status, std::to_string(code), std::string(detail::http_reason_phrase(code))};
}

// Accepts the head of the final response: checks its status and creates the ".part" file.
bool accept_final_head(Transfer& t) {
  t.head_done = true;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
  if (!is_success(t.status)) {
    t.status_refused = true;
    return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.announced = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  t.fd.reset(::open(t.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!t.fd) {
    t.create_errno = errno;
    return false;
  }
  t.last_event = detail::Clock::now();
  return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_byte = detail::Clock::now();
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t.saw_location = false;
  } else if (line.size() >= 9 && detail::ascii_iequals(line.substr(0, 9), "location:")) {
    t.saw_location = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    const bool interim = code >= 100 && code < 200;
    const bool redirect = code >= 300 && code < 400 && t.saw_location;
    if (!interim && !redirect && !t.head_done && !accept_final_head(t)) return 0;
  }
  return n;
}

// libcurl's write callback type takes a char*, though the data is only read.
size_t on_body(char* data, size_t size, size_t count, void* user) {  // NOLINT(readability-non-const-parameter)
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_byte = detail::Clock::now();
  if (!t.head_done && !accept_final_head(t)) return 0;
  if (leaves_too_little(t.fd.get(), n, t.reserve)) {
    t.write_errno = ENOSPC;
    return 0;
  }
  const char* p = data;
  size_t left = n;
  while (left > 0) {
    const ssize_t w = ::write(t.fd.get(), p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      t.write_errno = errno;
      return 0;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  t.received += n;
  const auto now = detail::Clock::now();
  if (now - t.last_event >= kDownloadThrottle) {
    emit_progress(*t.app, "downloading", t.received, t.announced, detail::downloading_message(t.received, t.announced));
    t.last_event = now;
  }
  return n;
}

void ensure_curl_global() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Stop { none, cancelled, stalled };
struct Outcome {
  CURLcode result = CURLE_OK;
  Stop stop = Stop::none;
};

// Drives the transfer in short steps, so that a cancel request or a silent server ends it
// even while no byte arrives.
Outcome run_transfer(CURL* easy, Transfer& t, std::chrono::milliseconds stall_limit) {
  const CurlMultiPtr multi(curl_multi_init());
  if (!multi) return {CURLE_OUT_OF_MEMORY, Stop::none};
  if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return {CURLE_FAILED_INIT, Stop::none};
  Outcome outcome{CURLE_OK, Stop::none};
  t.last_byte = detail::Clock::now();
  int running = 1;
  for (;;) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      outcome.result = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE) outcome.result = msg->data.result;
      }
      break;
    }
    if (audio_task_cancelled()) {
      outcome.stop = Stop::cancelled;
      break;
    }
    if (detail::Clock::now() - t.last_byte >= stall_limit) {
      outcome.stop = Stop::stalled;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
  }
  curl_multi_remove_handle(multi.get(), easy);
  return outcome;
}

}  // namespace

namespace detail {

std::string stall_reason(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return "el servidor no envio datos en " + amount;
}

std::expected<void, Failure> fetch_to_file(AppHandle& app, const std::string& url, UrlKind kind, const fs::path& part,
                                           const DownloadOptions& options) {
  std::error_code ec;
  ensure_curl_global();
  CurlPtr curl(curl_easy_init());
  if (!curl) {
    return std::unexpected(Failure{Fault::http_client_unusable, {}, curl_easy_strerror(CURLE_FAILED_INIT)});
  }
  Transfer t;
  t.app = &app;
  t.curl = curl.get();
  t.part = part;
  t.reserve = options.free_space_reserve;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};

  // Plain http is only for a server on this computer; a redirect never leaves https
  // unless the address given was such a local one.
  const char* protocols = kind == UrlKind::https ? "https" : "http,https";
  CURL* h = curl.get();
  CURLcode setup = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (setup == CURLE_OK) setup = curl_easy_setopt(h, option, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, error_buffer.data());
  set(CURLOPT_PROTOCOLS_STR, protocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.ca_file) set(CURLOPT_CAINFO, options.ca_file->c_str());
  // No total limit: the pack is large. Silence is limited by the transfer loop instead.
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_BUFFERSIZE, 128L * 1024L);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &t);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &t);
  if (setup != CURLE_OK) {
    return std::unexpected(Failure{Fault::http_client_unusable, {}, curl_easy_strerror(setup)});
  }

  const Outcome outcome = run_transfer(h, t, options.stall_limit);
  const CURLcode result = outcome.result;
  const std::string client_text = error_buffer[0] != '\0' ? error_buffer.data() : curl_easy_strerror(result);

  if (outcome.stop != Stop::none) {
    t.fd.reset();
    fs::remove(part, ec);
    if (outcome.stop == Stop::cancelled) return std::unexpected(Failure{Fault::cancelled});
    return std::unexpected(Failure{Fault::download_interrupted, {}, stall_reason(options.stall_limit)});
  }

  if (t.status_refused) return std::unexpected(status_failure(t.status));
  if (t.create_errno) {
    return std::unexpected(Failure{Fault::download_file_unusable, {}, system_error_text(t.create_errno)});
  }
  if (t.write_errno) {
    t.fd.reset();
    fs::remove(part, ec);
    return std::unexpected(Failure{Fault::download_unwritable, {}, system_error_text(t.write_errno)});
  }
  if (result != CURLE_OK) {
    if (!t.head_done) return std::unexpected(Failure{Fault::unreachable, url, client_text});
    t.fd.reset();
    fs::remove(part, ec);
    // The connection ended before the body did: say how much of it came.
    if (result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR) return std::unexpected(cut_short(t));
    return std::unexpected(Failure{Fault::download_interrupted, {}, client_text});
  }
  if (t.announced > 0 && t.received < t.announced) {
    t.fd.reset();
    fs::remove(part, ec);
    return std::unexpected(cut_short(t));
  }
  // A final response without any body byte (or a 3xx the client chose not to follow).
  if (!t.head_done && !accept_final_head(t)) {
    if (t.status_refused) return std::unexpected(status_failure(t.status));
    return std::unexpected(Failure{Fault::download_file_unusable, {}, system_error_text(t.create_errno)});
  }
  curl.reset();

  if (close_now(t.fd) != 0) {
    return std::unexpected(Failure{Fault::download_unfinished, {}, system_error_text(errno)});
  }
  if (t.announced == 0 && zip_without_its_end(part)) {
    fs::remove(part, ec);
    return std::unexpected(cut_short(t));
  }
  return {};
}

std::expected<AudioStatus, Failure> download_audio_pack_with(AppHandle& app, const std::string& url,
                                                             const DownloadOptions& options) {
  auto busy = BusyGuard::acquire();
  if (!busy) return std::unexpected(busy.error());

  const UrlKind kind = classify_download_url(url);
  if (kind == UrlKind::refused) return std::unexpected(Failure{Fault::url_refused});

  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(Failure{Fault::data_dir_unresolved, {}, data_dir.error()});
  std::error_code ec;
  fs::create_directories(*data_dir, ec);
  if (ec) return std::unexpected(Failure{Fault::data_dir_uncreatable, {}, ec.message()});

  // Another copy of the program installing into the same library has it, and these working
  // files, until it is done.
  auto locked = LibraryLock::acquire(*data_dir);
  if (!locked) return std::unexpected(locked.error());

  const fs::path complete = *data_dir / contract::kPackFileName;
  const fs::path part = *data_dir / (std::string(contract::kPackFileName) + ".part");
  fs::remove(part, ec);
  fs::remove(complete, ec);

  emit_progress(app, "downloading", 0, 0, "Conectando al servidor de descarga...");

  if (auto fetched = fetch_to_file(app, url, kind, part, options); !fetched) {
    return std::unexpected(std::move(fetched.error()));
  }
  if (::rename(part.c_str(), complete.c_str()) != 0) {
    return std::unexpected(Failure{Fault::download_unplaced, {}, system_error_text(errno)});
  }
  if (audio_task_cancelled()) {
    fs::remove(complete, ec);
    return std::unexpected(Failure{Fault::cancelled});
  }

  const fs::path library = *data_dir / "orvela";
  const ExtractOptions extract_options{options.free_space_reserve};
  auto work = blocking_pool().submit(
      [&app, complete, library, extract_options] { return extract_path(app, complete, library, extract_options); });
  std::expected<void, Failure> extracted;
  try {
    extracted = work.get();
  } catch (...) {
    return std::unexpected(Failure{Fault::worker_lost, {}, detail::worker_failure_text(std::current_exception())});
  }
  fs::remove(complete, ec);
  if (!extracted) return std::unexpected(extracted.error());

  auto status = resolve_active_status(app);
  if (!status) return std::unexpected(status.error());
  emit_progress(app, "done", status->total_count, status->total_count, "Audios instalados para uso sin internet.");
  return status;
}

}  // namespace detail

std::expected<AudioStatus, Failure> download_audio_pack(AppHandle& app, const std::string& url) {
  return detail::download_audio_pack_with(app, url, {});
}

}  // namespace orvela::audio_pack
