#pragma once
// The passage reference the page sends: OSIS form, as the page's reference parser writes it.
//   John.3.16            one verse
//   John.3.16-John.3.18  a range, also across chapters or books ("John.3.16-John.4.2")
//   Ps.23                a whole chapter; "Jude" a whole book
//   Rev.21.1-Rev.21.4,Rev.22.5   several parts
// Read here without SWORD and without any versification: whether the chapters and verses exist
// is checked against the module (versification.hpp).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "bible/failure.hpp"

namespace orvela::bible {

// Longest reference taken, in bytes, and most parts in one reference.
inline constexpr std::size_t kMaxReferenceBytes = 1000;
inline constexpr std::size_t kMaxReferenceParts = 50;

// A chapter or verse number as written: its value, or kHuge when it has more than nine digits
// (the text still names it as written).
struct Number {
  static constexpr std::uint32_t kHuge = 0xFFFFFFFFu;
  std::uint32_t value = 0;
  std::string digits;  // without leading zeros ("0" for zero)
};

// One end of a part: a book alone, a chapter, or a verse.
struct Point {
  std::string book;  // the OSIS name ("1John")
  bool has_chapter = false;
  bool has_verse = false;
  Number chapter;
  Number verse;
};

struct Part {
  Point start;
  Point end;  // the same as start when the part is one point
};

// The parts of `text`, or why they cannot be read.
std::expected<std::vector<Part>, Failure> parse_reference(std::string_view text);

// `text` as a refusal may quote it: control characters dropped, invalid UTF-8 repaired, cut to a
// few dozen characters.
std::string quoted(std::string_view text);

}  // namespace orvela::bible
