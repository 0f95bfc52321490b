#include "bible/reference.hpp"

#include <optional>

#include "base/text.hpp"

namespace orvela::bible {

namespace {

constexpr std::size_t kQuotedChars = 40;
constexpr std::size_t kMaxBookName = 16;
constexpr std::size_t kNineDigits = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Failure refusal(std::string_view text) { return Failure(Fault::reference_invalid, quoted(text)); }

std::optional<Number> read_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (const char c : digits)
    if (!is_digit(c)) return std::nullopt;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  Number n;
  n.digits = std::string(digits);
  if (digits.size() > kNineDigits) {
    n.value = Number::kHuge;
  } else {
    for (const char c : digits) n.value = n.value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

// "Book", "Book.C" or "Book.C.V"; a book name is letters, with digits only after a letter or
// as a leading book number ("1John", "Ps151").
std::optional<Point> read_point(std::string_view text) {
  Point p;
  const auto dot = text.find('.');
  const std::string_view book = text.substr(0, dot);
  if (book.empty() || book.size() > kMaxBookName) return std::nullopt;
  bool letter_seen = false;
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (is_letter(book[i])) {
      letter_seen = true;
    } else if (!is_digit(book[i]) || (!letter_seen && i > 0)) {
      return std::nullopt;
    }
  }
  if (!letter_seen) return std::nullopt;
  p.book = std::string(book);
  if (dot == std::string_view::npos) return p;
  const std::string_view rest = text.substr(dot + 1);
  const auto second = rest.find('.');
  auto chapter = read_number(rest.substr(0, second));
  if (!chapter) return std::nullopt;
  p.has_chapter = true;
  p.chapter = std::move(*chapter);
  if (second == std::string_view::npos) return p;
  auto verse = read_number(rest.substr(second + 1));
  if (!verse) return std::nullopt;
  p.has_verse = true;
  p.verse = std::move(*verse);
  return p;
}

}  // namespace

std::string quoted(std::string_view text) {
  const std::string repaired = utf8_lossy(text);
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    const auto byte = static_cast<unsigned char>(repaired[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // C1 controls are U+0080..U+009F: 0xC2 0x80..0x9F in UTF-8.
    if (byte == 0xC2 && i + 1 < repaired.size() && static_cast<unsigned char>(repaired[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    if ((byte & 0xC0) != 0x80) {
      if (chars == kQuotedChars) {
        out += "…";
        break;
      }
      ++chars;
    }
    out += repaired[i];
  }
  return out;
}

std::expected<std::vector<Part>, Failure> parse_reference(std::string_view text) {
  if (text.empty()) return std::unexpected(Failure(Fault::reference_missing));
  if (text.size() > kMaxReferenceBytes) return std::unexpected(Failure(Fault::reference_too_long));
  std::vector<Part> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string_view piece = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (parts.size() == kMaxReferenceParts) {
      return std::unexpected(Failure(Fault::reference_too_many_parts, {}, {}, kMaxReferenceParts));
    }
    const auto dash = piece.find('-');
    auto first = read_point(piece.substr(0, dash));
    if (!first) return std::unexpected(refusal(text));
    Part part{.start = *first, .end = *first};
    if (dash != std::string_view::npos) {
      auto last = read_point(piece.substr(dash + 1));
      if (!last) return std::unexpected(refusal(text));
      part.end = std::move(*last);
    }
    parts.push_back(std::move(part));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace orvela::bible
