#pragma once
// Text helpers with no dependency: UTF-8 repair and URL decoding.
#include <string>
#include <string_view>

namespace orvela {

// Text from bytes: every invalid UTF-8 sequence becomes U+FFFD (maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// "%2F" and the like become their byte; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace orvela
