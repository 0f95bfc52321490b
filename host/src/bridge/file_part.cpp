#include "bridge/file_part.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace orvela::bridge {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ByteRange> parse_range(std::string_view header) {
  constexpr std::string_view kUnit = "bytes=";
  if (!header.starts_with(kUnit)) return std::nullopt;
  header.remove_prefix(kUnit.size());
  const auto dash = header.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = number(header.substr(0, dash));
  if (!first) return std::nullopt;
  const auto rest = header.substr(dash + 1);
  if (rest.empty()) return ByteRange{*first, std::nullopt};
  const auto last = number(rest);
  if (!last || *last < *first) return std::nullopt;
  return ByteRange{*first, *last};
}

namespace {

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

SchemeResponse outside(SchemeResponse r, std::uint64_t size) {
  r.status = 416;
  r.content_type = kTextType;
  r.body.clear();
  r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
  return r;
}

}  // namespace

SchemeResponse file_part_response(std::shared_ptr<FileBody> file, ByteRange range,
                                  const std::vector<std::pair<std::string, std::string>>& cors) {
  SchemeResponse r;
  r.headers = cors;
  // The page reads the file's size from here: it is not a header a page may see otherwise.
  r.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range");
  const std::uint64_t size = file->size;
  if (range.first >= size) return outside(std::move(r), size);
  if (::lseek(file->fd.get(), static_cast<off_t>(range.first), SEEK_SET) < 0) {
    const std::string text = "Error leyendo el archivo: " + std::system_category().message(errno);
    r.status = 400;
    r.content_type = kTextType;
    r.body.assign(text.begin(), text.end());
    return r;
  }
  const std::uint64_t last = std::min(range.last.value_or(size - 1), size - 1);
  r.status = 206;
  r.content_type = "application/octet-stream";
  r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(last) + "/" +
                                              std::to_string(size));
  // The part travels from the descriptor, from where it now stands, as a whole file would.
  file->size = last - range.first + 1;
  r.file = std::move(file);
  return r;
}

}  // namespace orvela::bridge
