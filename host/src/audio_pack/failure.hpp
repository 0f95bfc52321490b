#pragma once
// How an audio library command fails: a kind and what it is about. The page receives the text of
// a failure (text_of), written once for every kind, when the command answers.

#include <string>
#include <utility>

namespace orvela::audio_pack {

enum class Fault {
  busy,                    // another download or import holds the busy flag
  cancelled,               // the task was asked to stop
  data_dir_unresolved,     // detail: the path service's text
  data_dir_uncreatable,    // detail: the system's text
  zip_missing,             // the chosen archive is no regular file
  zip_unopenable,          // detail: why the archive could not be opened
  zip_invalid,             // detail: the reader's or our own directory check's reason
  zip_deflate64,           // an entry uses a method we cannot read
  zip_no_tracks,           // nothing in the archive is a track
  zip_entry_unreadable,    // subject: the entry's index; detail: the reader's text
  folder_uncreatable,      // subject: the rendition folder; detail: the system's text
  temporary_uncreatable,   // subject: the temporary file; detail: the system's text
  track_unwritable,        // subject: the track; detail: why
  track_unsaved,           // subject: the track; detail: the system's text (the rename)
  track_unsynced,          // subject: the track; detail: the system's text
  worker_lost,             // detail: what the blocking worker died of
  url_refused,             // a download address we do not fetch
  http_client_unusable,    // detail: the client's text
  unreachable,             // subject: the address; detail: the client's text
  http_status,             // subject: the status code; detail: its reason phrase
  download_interrupted,    // detail: why
  download_cut_short,      // subject: megabytes received; detail: megabytes announced, or empty
  download_file_unusable,  // detail: the system's text (creating the ".part" file)
  download_unwritable,     // detail: the system's text
  download_unfinished,     // detail: the system's text (closing the ".part" file)
  download_unplaced,       // detail: the system's text (renaming it)
  no_local_tracks,         // the active library holds no track
  bad_track_name,          // the file name has no last component
  track_not_found,         // subject: the path looked for
  track_unreadable,        // subject: the track; detail: the system's text
  track_too_large,         // subject: the track; detail: its size ("1,5 GB")
};

struct Failure {
  explicit Failure(Fault kind, std::string subject = {}, std::string detail = {})
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)) {}

  Fault kind;
  std::string subject;  // the path, address, folder or entry the failure is about
  std::string detail;   // the underlying system, reader or client text
};

// The Spanish text the page receives for `failure`.
std::string text_of(const Failure& failure);

}  // namespace orvela::audio_pack
