#include "support/commands.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace orvela::test {

std::expected<std::vector<std::uint8_t>, audio_pack::Failure>
read_opened(std::expected<FileBody, audio_pack::Failure> opened) {
  if (!opened) return std::unexpected(std::move(opened.error()));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const ssize_t n = ::read(opened->fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return std::unexpected(audio_pack::Failure{audio_pack::Fault::track_unreadable, {}, std::strerror(errno)});
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

std::expected<std::vector<std::uint8_t>, audio_pack::Failure>
read_hymn_audio(AppHandle& app, const std::string& rendition, const std::string& filename) {
  return read_opened(audio_pack::open_hymn_audio(app, rendition, filename));
}

}  // namespace orvela::test
