#pragma once
// How a song library command fails: a kind and what it is about. The page receives the text of a
// failure (text_of), written once for every kind, when the command answers.

#include <string>
#include <utility>

namespace orvela::songs {

enum class Fault {
  invalid_song,          // detail: what the song lacks
  bad_args,              // detail: the bridge's refusal text
  data_dir_unresolved,   // detail: the path service's text
  folder_uncreatable,    // detail: the system's text
  unopenable,            // detail: the database's reason
  damaged_unplaced,      // detail: the system's text (moving the damaged file aside)
  newer_schema,          // written by a newer program
  backup_before_update,  // detail: the database's reason
  unreadable,            // detail: the database's reason
  song_missing,          // no song with that id
  too_many,              // subject: the most one save takes
  unsaved,               // detail: the database's or the system's reason
  undeleted,             // detail: the database's reason
  not_audio,             // subject: the file's name
  file_unreadable,       // subject: the file's name; detail: the system's text, if any
  recording_uncopied,    // subject: the file's name; detail: the system's text
  recording_too_large,   // subject: the file's name
  zip_unopenable,        // subject: the ZIP's name
  entry_missing,         // subject: the entry; detail: the ZIP's name
  entry_unreadable,      // subject: the entry; detail: the ZIP's name
  recording_invalid,     // subject: the stored name
  recording_unreadable,  // detail: the system's text
  recording_gone,        // subject: the song's title
  no_recording,          // the song has none
  import_too_large,      // subject: the file's name; detail: its size and the limit, in MB
  export_unwritable,     // detail: why
  export_bad_name,       // subject: the name
};

struct Failure {
  explicit Failure(Fault kind, std::string subject = {}, std::string detail = {})
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)) {}

  Fault kind;
  std::string subject;
  std::string detail;
};

// The Spanish text the page receives for `failure`.
std::string text_of(const Failure& failure);

}  // namespace orvela::songs
