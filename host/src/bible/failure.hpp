#pragma once
// How a Bible read fails: a kind and what it is about. The page receives the text of a failure
// (text_of), written once for every kind, when the command answers.

#include <cstddef>
#include <string>
#include <utility>

namespace orvela::bible {

enum class Fault {
  reference_missing,         // nothing to read
  reference_too_long,        // more bytes than a reference takes
  reference_too_many_parts,  // count: the most parts taken
  reference_invalid,         // subject: the reference, quoted
  book_unknown,              // subject: the OSIS name, quoted
  book_not_in_bible,         // subject: the book's name
  chapter_out_of_range,      // subject: the book; count: its chapters; detail: the chapter asked
  verse_out_of_range,        // subject: the chapter ("Juan 3"); count: its verses; detail: the verse asked
  chapter_without_verses,    // subject: the chapter
  ends_before_start,         // subject: where the passage ends; detail: where it starts
  passage_too_long,          // count: the most verses a passage holds
  not_installed,             // subject: the version asked, quoted
  unknown_format,            // detail: its driver (ModDrv), when it names one
  locked,                    // a ciphered module without its key
  damaged_file,              // subject: the file
  wrong_key_or_damaged,      // subject: the file a ciphered module could not read
  no_text,                   // subject: the first verse asked
  key_moved,                 // subject: the verse SWORD would not stay on
};

struct Failure {
  explicit Failure(Fault kind, std::string subject = {}, std::string detail = {}, std::size_t count = 0)
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)), count(count) {}

  Fault kind;
  std::string subject;
  std::string detail;
  std::size_t count;
  std::string version;  // the Bible's abbreviation, for the kinds about one
};

// The Spanish text the page receives for `failure`.
std::string text_of(const Failure& failure);

}  // namespace orvela::bible
