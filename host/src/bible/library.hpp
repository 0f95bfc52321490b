#pragma once
// The Bibles installed for SWORD, the library Bible programs on Linux share: the system's modules
// (Debian's sword-text-* packages) and the user's own in ~/.sword, licensed ones included once
// their key is in their configuration. Passages are read as plain text through SWORD's own
// filters. No GTK here; every call may block on files, so commands run off the main thread.

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bible/failure.hpp"
#include "bible/versification.hpp"

namespace orvela::bible {

struct BibleInfo {
  std::string id;                      // SWORD's module name, what read_passage takes ("spaRV1909eb")
  std::string abbreviation;            // "RV1909"
  std::string name;                    // "Reina Valera 1909"
  std::string language;                // "es"
  std::optional<std::string> problem;  // why it cannot be read (locked, damaged, unknown format)
};

struct PassageVerse {
  std::string book;  // OSIS name
  int chapter = 0;
  int verse = 0;
  std::string text;  // plain text, one line
};

struct Passage {
  BibleInfo version;
  std::vector<PassageVerse> verses;
};

void to_json(nlohmann::ordered_json& j, const BibleInfo& b);
void to_json(nlohmann::ordered_json& j, const PassageVerse& v);
void to_json(nlohmann::ordered_json& j, const Passage& p);

class Library {
 public:
  // SWORD's own search: sword.conf, SWORD_PATH, the system's modules, ~/.sword.
  Library();
  // Only these module folders (each holding mods.d/), for tests and tools; none: no Bible.
  explicit Library(const std::vector<std::filesystem::path>& roots);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Every Bible found, looked for again on each call (one installed meanwhile appears).
  std::vector<BibleInfo> list_bibles();
  // The verses of an OSIS reference ("John.3.16-John.3.18") in the Bible `version`, or why not.
  std::expected<Passage, Failure> read_passage(std::string_view version, std::string_view reference);
  // The chapters and verses of the Bible `version`, its books named in Spanish.
  std::expected<Canon, Failure> versification(std::string_view version);

  struct State;

 private:
  std::mutex mutex_;  // SWORD is not thread-safe: one call at a time
  std::unique_ptr<State> state_;
};

}  // namespace orvela::bible
