// File names sent to read_hymn_audio: the last component that is looked up (never a folder
// outside the rendition folder) and the fallback key of leading digits, against a reference
// written from the rules alone.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_pack/detail.hpp"

namespace {

namespace fs = std::filesystem;
using orvela::audio_pack::detail::fallback_key;
using orvela::audio_pack::detail::last_component;

void check(bool ok) {
  if (!ok) std::abort();
}

// Leading ASCII digits as an unsigned 32-bit number, at least three digits wide.
std::optional<std::string> reference_key(std::string_view name) {
  std::size_t n = 0;
  while (n < name.size() && name[n] >= '0' && name[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  std::string_view digits = name.substr(0, n);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295")) return std::nullopt;
  std::string key(digits);
  if (key.size() < 3) key.insert(0, 3 - key.size(), '0');
  return key;
}

std::optional<std::string> reference_last(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto slash = name.find('/', start);
    const auto part = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return std::string(parts.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const auto key = fallback_key(name);
  check(key == reference_key(name));
  if (key) {
    check(key->size() >= 3);
    for (char c : *key) check(c >= '0' && c <= '9');
  }

  const auto last = last_component(name);
  check(last == reference_last(name));
  if (last) {
    check(!last->empty() && *last != "." && *last != "..");
    check(last->find('/') == std::string::npos);
    const fs::path folder = "/library/orvela/cantado";
    const fs::path candidate = folder / *last;
    check(candidate.parent_path() == folder);
    check(candidate.filename() == *last);
  }
  return 0;
}
