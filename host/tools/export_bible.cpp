// Build-time conversion of an installed SWORD Bible for the web build, which has no SWORD: every
// verse as the desktop program reads it (the same plain-text filters and checks), as one JSON
// object: the version, then each book's OSIS name, Spanish name and chapters of verse texts. A
// verse the module leaves empty stays as "" so that every chapter keeps its versification's
// length.
//   export_bible <module folder holding mods.d/> <module id> <out.json>

#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bible/library.hpp"

namespace b = orvela::bible;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <module folder> <module id> <out.json>\n", argv[0]);
    return 2;
  }
  b::Library library({argv[1]});
  const std::string id = argv[2];
  auto canon = library.versification(id);
  if (!canon) {
    std::fprintf(stderr, "%s\n", b::text_of(canon.error()).c_str());
    return 1;
  }
  nlohmann::ordered_json version;
  for (const auto& bible : library.list_bibles()) {
    if (bible.id == id) version = bible;
  }
  version.erase("problem");
  nlohmann::ordered_json books = nlohmann::ordered_json::array();
  std::size_t verses = 0;
  for (const auto& book : canon->books) {
    nlohmann::ordered_json chapters = nlohmann::ordered_json::array();
    for (std::size_t c = 0; c < book.verses.size(); ++c) {
      std::vector<std::string> texts(static_cast<std::size_t>(book.verses[c]));
      auto passage = library.read_passage(id, book.osis + "." + std::to_string(c + 1));
      if (!passage) {
        std::fprintf(stderr, "%s %zu: %s\n", book.osis.c_str(), c + 1, b::text_of(passage.error()).c_str());
        return 1;
      }
      for (auto& v : passage->verses) {
        texts.at(static_cast<std::size_t>(v.verse) - 1) = std::move(v.text);
        ++verses;
      }
      chapters.push_back(texts);
    }
    books.push_back({{"osis", book.osis}, {"name", book.name}, {"chapters", chapters}});
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << nlohmann::ordered_json{{"version", version}, {"books", books}}.dump();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(stderr, "%s: %zu books, %zu verses\n", id.c_str(), canon->books.size(), verses);
  return 0;
}
