#include "bible/versification.hpp"

#include <cstdint>

namespace orvela::bible {

namespace {

// Verses before `at` in the whole canon: orders two places and counts a range.
std::uint64_t ordinal(const Canon& canon, const VerseRef& at) {
  std::uint64_t n = 0;
  for (std::size_t b = 0; b < at.book; ++b)
    for (const int v : canon.books[b].verses) n += static_cast<std::uint64_t>(v);
  const auto& verses = canon.books[at.book].verses;
  for (int c = 1; c < at.chapter; ++c) n += static_cast<std::uint64_t>(verses[static_cast<std::size_t>(c) - 1]);
  return n + static_cast<std::uint64_t>(at.verse);
}

Failure missing_book(const Point& p, const NameElsewhere& elsewhere) {
  if (elsewhere) {
    if (auto name = elsewhere(p.book)) return Failure(Fault::book_not_in_bible, *name);
  }
  return Failure(Fault::book_unknown, quoted(p.book));
}

// The first verse a start point names, or the last one an end point names.
std::expected<VerseRef, Failure> locate(const Canon& canon, const Point& p, bool is_end,
                                        const NameElsewhere& elsewhere) {
  const auto index = canon.find(p.book);
  if (!index) return std::unexpected(missing_book(p, elsewhere));
  const CanonBook& book = canon.books[*index];
  const auto chapters = book.verses.size();
  if (chapters == 0) return std::unexpected(Failure(Fault::book_not_in_bible, book.name));
  VerseRef at{.book = *index};
  if (!p.has_chapter) {
    at.chapter = is_end ? static_cast<int>(chapters) : 1;
  } else if (p.chapter.value == 0 || p.chapter.value > chapters) {
    return std::unexpected(Failure(Fault::chapter_out_of_range, book.name, p.chapter.digits, chapters));
  } else {
    at.chapter = static_cast<int>(p.chapter.value);
  }
  const auto verses = static_cast<std::size_t>(book.verses[static_cast<std::size_t>(at.chapter) - 1]);
  if (!p.has_verse) {
    at.verse = is_end ? static_cast<int>(verses) : 1;
    if (verses == 0) return std::unexpected(Failure(Fault::chapter_without_verses, place_text(book, at.chapter)));
  } else if (p.verse.value == 0 || p.verse.value > verses) {
    return std::unexpected(Failure(Fault::verse_out_of_range, place_text(book, at.chapter), p.verse.digits, verses));
  } else {
    at.verse = static_cast<int>(p.verse.value);
  }
  return at;
}

// The verse after `at`, skipping chapters without verses; `at` must not be the canon's last.
VerseRef next(const Canon& canon, VerseRef at) {
  const auto* book = &canon.books[at.book];
  if (at.verse < book->verses[static_cast<std::size_t>(at.chapter) - 1]) {
    ++at.verse;
    return at;
  }
  at.verse = 1;
  do {
    if (static_cast<std::size_t>(at.chapter) < book->verses.size()) {
      ++at.chapter;
    } else {
      ++at.book;
      book = &canon.books[at.book];
      at.chapter = 1;
    }
  } while (book->verses.empty() || book->verses[static_cast<std::size_t>(at.chapter) - 1] == 0);
  return at;
}

}  // namespace

std::optional<std::size_t> Canon::find(std::string_view osis) const {
  for (std::size_t i = 0; i < books.size(); ++i)
    if (books[i].osis == osis) return i;
  return std::nullopt;
}

std::string place_text(const CanonBook& book, int chapter, int verse) {
  std::string out = book.name;
  if (chapter > 0) {
    out += ' ';
    out += std::to_string(chapter);
  }
  if (chapter > 0 && verse > 0) {
    out += ':';
    out += std::to_string(verse);
  }
  return out;
}

std::expected<std::vector<VerseRef>, Failure> resolve(const Canon& canon, const std::vector<Part>& parts,
                                                      std::string_view version, const NameElsewhere& elsewhere) {
  auto fail = [version](Failure f) {
    f.version = std::string(version);
    return std::unexpected(std::move(f));
  };
  struct Span {
    VerseRef first;
    VerseRef last;
  };
  std::vector<Span> spans;
  std::uint64_t total = 0;
  for (const Part& part : parts) {
    auto first = locate(canon, part.start, false, elsewhere);
    if (!first) return fail(std::move(first.error()));
    auto last = locate(canon, part.end, true, elsewhere);
    if (!last) return fail(std::move(last.error()));
    const auto from = ordinal(canon, *first);
    const auto to = ordinal(canon, *last);
    if (to < from) {
      return fail(Failure(Fault::ends_before_start, place_text(canon.books[last->book], last->chapter, last->verse),
                          place_text(canon.books[first->book], first->chapter, first->verse)));
    }
    total += to - from + 1;
    if (total > kMaxPassageVerses) {
      return fail(Failure(Fault::passage_too_long, {}, {}, kMaxPassageVerses));
    }
    spans.push_back({*first, *last});
  }
  std::vector<VerseRef> verses;
  verses.reserve(static_cast<std::size_t>(total));
  for (const Span& span : spans) {
    for (VerseRef at = span.first;; at = next(canon, at)) {
      verses.push_back(at);
      if (at == span.last) break;
    }
  }
  return verses;
}

}  // namespace orvela::bible
