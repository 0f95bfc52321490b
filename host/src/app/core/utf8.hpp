#pragma once
#include <string>
#include <string_view>

namespace orvela {

// Text from bytes: every invalid UTF-8 sequence becomes U+FFFD (maximal-subpart rule).
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvela
