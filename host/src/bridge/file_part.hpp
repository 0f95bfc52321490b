#pragma once
// A part of a file answer: the page asks for one with an HTTP Range header on its call, so that a
// track is read in pieces and never crosses into the page whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_body.hpp"
#include "base/scheme_response.hpp"

namespace orvela::bridge {

// One range of bytes, both ends included; `last` absent means "to the end".
struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};

// "bytes=FIRST-LAST" or "bytes=FIRST-". Anything else (several ranges, a suffix range, a last
// before the first, text) is no range at all, and the answer is the whole file, as HTTP does.
std::optional<ByteRange> parse_range(std::string_view header);

// 206 with "Content-Range: bytes F-L/SIZE" and the file itself, its descriptor moved to F and
// its size cut to the part's: the part is read while it travels, as a whole file is. 416 with
// "bytes */SIZE" when the range starts at or past the end; 400 with a text when the descriptor
// cannot be moved. `cors` are the headers every ipc answer carries.
SchemeResponse file_part_response(std::shared_ptr<FileBody> file, ByteRange range,
                                  const std::vector<std::pair<std::string, std::string>>& cors);

}  // namespace orvela::bridge
