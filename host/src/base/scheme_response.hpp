#pragma once
// One answer of a private URL scheme, with no platform type in it: the modules build it and the
// shell only copies it into the web view's response.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/file_body.hpp"

namespace orvela {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
  // Set instead of `body` when the bytes are shared with a cache: handed over without a copy.
  std::shared_ptr<const std::vector<std::uint8_t>> shared_body;
  // Set instead of both when the answer is a file on disk: sent from its descriptor.
  std::shared_ptr<FileBody> file;

  std::span<const std::uint8_t> bytes() const { return shared_body ? std::span(*shared_body) : std::span(body); }
};

}  // namespace orvela
