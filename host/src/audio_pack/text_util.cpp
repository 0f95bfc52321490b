#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "audio_pack/detail.hpp"

namespace orvela::audio_pack::detail {

std::string system_error_text(int errnum) { return std::system_category().message(errnum); }

bool is_regular_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::expected<Fd, OpenFailure> open_regular(const fs::path& p) {
  Fd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::unexpected(OpenFailure{errno});
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(OpenFailure{errno});
  if (!S_ISREG(st.st_mode)) return std::unexpected(OpenFailure{0});
  // Blocking reads from here on; a regular file never makes them wait for a writer.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<std::uint64_t> free_bytes_at(const fs::path& p) {
  fs::path at = p;
  for (;;) {
    struct statvfs vfs {};
    if (::statvfs(at.c_str(), &vfs) == 0) return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (errno != ENOENT || !at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
}

std::string nfc(std::string_view utf8) {
  // GLib's tables follow the Unicode version of the installed GLib, like the rest of the desktop.
  const Handle<gchar*, g_free> composed(
      g_utf8_normalize(utf8.data(), static_cast<gssize>(utf8.size()), G_NORMALIZE_NFC));
  if (!composed) return std::string(utf8);
  return composed.get();
}

std::string worker_failure_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "task panicked";
  }
}

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

std::optional<std::string_view> rendition_of(std::string_view part) {
  for (std::string_view r : kRenditions) {
    if (ascii_iequals(part, r)) return r;
  }
  return std::nullopt;
}

std::string_view rendition_folder_for(std::string_view rendition) {
  if (ascii_iequals(rendition, "acapella")) return "acapella";
  if (ascii_iequals(rendition, "instrumental")) return "instrumental";
  return "cantado";
}

std::optional<std::string> last_component(std::string_view filename) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start <= filename.size()) {
    auto slash = filename.find('/', start);
    if (slash == std::string_view::npos) slash = filename.size();
    const auto part = filename.substr(start, slash - start);
    if (!part.empty() && part != ".") last = part;
    start = slash + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return std::string(*last);
}

std::optional<std::string> fallback_key(std::string_view filename) {
  std::size_t digits = 0;
  while (digits < filename.size() && filename[digits] >= '0' && filename[digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  std::uint32_t value = 0;
  const auto* begin = filename.data();
  auto [end, ec] = std::from_chars(begin, begin + digits, value);
  if (ec != std::errc() || end != begin + digits) return std::nullopt;
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "%03u", static_cast<unsigned>(value));
  return std::string(buf.data());
}

std::string downloading_message(std::uint64_t received, std::uint64_t announced) {
  constexpr double kMiB = 1024.0 * 1024.0;
  std::array<char, 96> buf{};
  if (announced > 0) {
    std::snprintf(buf.data(), buf.size(), "Descargando audios: %.0f MB / %.0f MB", static_cast<double>(received) / kMiB,
                  static_cast<double>(announced) / kMiB);
  } else {
    std::snprintf(buf.data(), buf.size(), "Descargando audios: %.0f MB", static_cast<double>(received) / kMiB);
  }
  return buf.data();
}

std::string_view http_reason_phrase(long code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

}  // namespace orvela::audio_pack::detail
