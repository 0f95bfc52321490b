// Arbitrary text as a passage reference: reading it and checking it against a versification
// either gives verses that exist, in order and at most the passage limit, or one Spanish
// refusal that is valid UTF-8 without control characters; the quoted form stays short.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "bible/reference.hpp"
#include "bible/versification.hpp"

namespace {

namespace b = orvela::bible;

void check(bool ok) {
  if (!ok) std::abort();
}

const b::Canon& canon() {
  static const b::Canon c{.books = {{.osis = "Ruth", .name = "Rut", .verses = {22, 23, 18, 22}},
                                    {.osis = "Obad", .name = "Abdías", .verses = {21}},
                                    {.osis = "Ps", .name = "Salmos", .verses = std::vector<int>(150, 12)},
                                    {.osis = "1John", .name = "1 Juan", .verses = {10, 29, 24, 21, 21}}}};
  return c;
}

void check_text(std::string_view text) {
  check(!text.empty());
  check(orvela::is_valid_utf8(text));
  for (const char c : text) check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string q = b::quoted(text);
  check(orvela::is_valid_utf8(q));
  std::size_t chars = 0;
  for (const char c : q) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  check(chars <= 41);

  auto parts = b::parse_reference(text);
  if (!parts) {
    check_text(b::text_of(parts.error()));
    return 0;
  }
  check(!parts->empty() && parts->size() <= b::kMaxReferenceParts);
  auto verses = b::resolve(canon(), *parts, "RV1909");
  if (!verses) {
    check_text(b::text_of(verses.error()));
    return 0;
  }
  check(verses->size() <= b::kMaxPassageVerses);
  for (const auto& v : *verses) {
    check(v.book < canon().books.size());
    const auto& book = canon().books[v.book];
    check(v.chapter >= 1 && static_cast<std::size_t>(v.chapter) <= book.verses.size());
    check(v.verse >= 1 && v.verse <= book.verses[static_cast<std::size_t>(v.chapter) - 1]);
  }
  return 0;
}
