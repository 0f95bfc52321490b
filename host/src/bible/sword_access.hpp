#pragma once
// What the library needs from SWORD, behind plain types: the manager with the plain-text
// filters, each Bible module's settings, its versification as a Canon and one verse's text.
// Only sword_access.cpp includes SWORD's headers.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bible/library.hpp"
#include "bible/versification.hpp"

namespace orvela::bible::sword_access {

// One section of the modules' configuration that looks like a Bible.
struct ModuleSettings {
  std::string id;
  BibleInfo info;          // problem left empty
  bool created = false;    // SWORD knows its driver
  std::string driver;      // ModDrv
  std::string block_type;  // BlockType
  std::string data_dir;    // AbsoluteDataPath, when created
  bool ciphered = false;   // CipherKey present
  bool locked = false;     // CipherKey present and empty
};

// One verse as SWORD gave it.
struct RawVerse {
  bool moved = false;                 // SWORD's key did not stay where it was put
  std::uint64_t testament_index = 0;  // the verse's entry in its testament's index
  int testament = 1;                  // 1 Old, 2 New
  std::uint64_t stored_size = 0;      // the index's size for the entry
  std::uint64_t raw_size = 0;         // bytes SWORD read for it
  std::string text;                   // rendered as plain text, unprocessed
};

class Manager {
 public:
  // nullopt: SWORD's own search for modules; otherwise only these folders.
  explicit Manager(const std::optional<std::vector<std::string>>& roots);
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  std::vector<ModuleSettings> bibles() const;
  // The module's versification, books named in Spanish.
  const Canon& canon(std::string_view id);
  // Index entries each testament needs for the module's versification.
  std::array<std::uint64_t, 2> needed_entries(std::string_view id);
  // The verse of `canon(id)` at `at`.
  RawVerse read(std::string_view id, const VerseRef& at);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The Spanish name of a book some versification has but `canon` lacks.
std::optional<std::string> book_name_anywhere(std::string_view osis);

}  // namespace orvela::bible::sword_access
