#pragma once
// A Bible's chapters and verses (its versification), and a reference checked against them: every
// chapter and verse named must exist, or the refusal says which does not. SWORD itself would
// silently move an out-of-range key elsewhere ("1 Juan 3:30" reads as 1 Juan 4:6).

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bible/failure.hpp"
#include "bible/reference.hpp"

namespace orvela::bible {

// Most verses one passage may hold (Isaiah has 1,292; Psalms 119 alone 176).
inline constexpr std::size_t kMaxPassageVerses = 1000;

struct CanonBook {
  std::string osis;         // "John"
  std::string name;         // as the texts name it: "Juan"
  std::vector<int> verses;  // verses of each chapter, chapter 1 first
};

struct Canon {
  std::vector<CanonBook> books;  // in the Bible's order
  std::optional<std::size_t> find(std::string_view osis) const;
};

struct VerseRef {
  std::size_t book = 0;  // index into Canon::books
  int chapter = 0;
  int verse = 0;
  bool operator==(const VerseRef&) const = default;
};

// The name of a book this Bible lacks but another versification has ("Tobías"), if any.
using NameElsewhere = std::function<std::optional<std::string>(std::string_view osis)>;

// Every verse of `parts` in order, or the failure naming what does not exist. `version` names
// the Bible in the texts ("RV1909").
std::expected<std::vector<VerseRef>, Failure> resolve(const Canon& canon, const std::vector<Part>& parts,
                                                      std::string_view version, const NameElsewhere& elsewhere = {});

// "Juan 3:16", "Juan 3", "Juan": how the texts write a place.
std::string place_text(const CanonBook& book, int chapter = 0, int verse = 0);

}  // namespace orvela::bible
