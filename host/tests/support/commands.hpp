#pragma once
// The audio commands as the tests drive them: a failure's text as the page receives it, and a
// track read to its end the way the web view reads the descriptor the command answers with.

#include <cstdint>
#include <expected>
#include <ostream>
#include <string>
#include <vector>

#include "audio_pack/audio_pack.hpp"

namespace orvela::audio_pack {

// gtest prints a failure as its text.
inline std::ostream& operator<<(std::ostream& os, const Failure& failure) { return os << text_of(failure); }

}  // namespace orvela::audio_pack

namespace orvela::test {

inline std::string error_text(const audio_pack::Failure& failure) { return audio_pack::text_of(failure); }
inline std::string error_text(const std::string& text) { return text; }
template <class T, class E> std::string error_text(const std::expected<T, E>& result) {
  return error_text(result.error());
}

// The bytes of a track the command opened, read to the end.
std::expected<std::vector<std::uint8_t>, audio_pack::Failure>
read_opened(std::expected<FileBody, audio_pack::Failure> opened);
// open_hymn_audio, then the whole track.
std::expected<std::vector<std::uint8_t>, audio_pack::Failure>
read_hymn_audio(AppHandle& app, const std::string& rendition, const std::string& filename);

}  // namespace orvela::test
