#include "bible/library.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "base/text.hpp"
#include "bible/module_files.hpp"
#include "bible/reference.hpp"
#include "bible/sword_access.hpp"
#include "bible/versification.hpp"

namespace orvela::bible {

namespace sa = sword_access;

void to_json(nlohmann::ordered_json& j, const BibleInfo& b) {
  j = {{"id", b.id}, {"abbreviation", b.abbreviation}, {"name", b.name}, {"language", b.language}};
  j["problem"] = b.problem ? nlohmann::ordered_json(*b.problem) : nlohmann::ordered_json(nullptr);
}

void to_json(nlohmann::ordered_json& j, const PassageVerse& v) {
  j = {{"book", v.book}, {"chapter", v.chapter}, {"verse", v.verse}, {"text", v.text}};
}

void to_json(nlohmann::ordered_json& j, const Passage& p) { j = {{"version", p.version}, {"verses", p.verses}}; }

namespace {

Failure about(const sa::ModuleSettings& s, Failure f) {
  f.version = s.info.abbreviation;
  return f;
}

Failure damaged(const sa::ModuleSettings& s, const std::string& file) {
  return about(s, Failure(s.ciphered ? Fault::wrong_key_or_damaged : Fault::damaged_file, file));
}

// One line of plain text: every run of blanks and line breaks becomes one space.
std::string one_line(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return utf8_lossy(out);
}

}  // namespace

struct Library::State {
  std::optional<std::vector<std::string>> roots;
  std::unique_ptr<sa::Manager> manager;
  std::vector<sa::ModuleSettings> bibles;
  // Why a module cannot be read, or its files once checked; forgotten with the manager.
  std::map<std::string, std::expected<ModuleFiles, Failure>, std::less<>> checked;

  void rescan() {
    checked.clear();
    bibles.clear();
    manager.reset();
    manager = std::make_unique<sa::Manager>(roots);
    bibles = manager->bibles();
  }

  // The module `id`, looked for again when it was not there (installed since the last look).
  const sa::ModuleSettings* lookup(std::string_view id) {
    if (!manager) rescan();
    if (const auto* found = find(id)) return found;
    rescan();
    return find(id);
  }

  const sa::ModuleSettings* find(std::string_view id) const {
    const auto it = std::ranges::find_if(bibles, [&](const auto& s) { return s.id == id; });
    return it == bibles.end() ? nullptr : &*it;
  }

  const std::expected<ModuleFiles, Failure>& usable(const sa::ModuleSettings& s) {
    auto it = checked.find(s.id);
    if (it == checked.end()) it = checked.emplace(s.id, check(s)).first;
    return it->second;
  }

  std::expected<ModuleFiles, Failure> check(const sa::ModuleSettings& s) const {
    const auto layout = layout_of(s.driver);
    if (!s.created || !layout) return std::unexpected(about(s, Failure(Fault::unknown_format, {}, s.driver)));
    if (s.locked) return std::unexpected(about(s, Failure(Fault::locked)));
    auto files = check_module_files(s.data_dir, *layout, block_letter(s.block_type), manager->needed_entries(s.id));
    if (!files) return std::unexpected(damaged(s, files.error().file));
    return *files;
  }

  std::expected<Passage, Failure> read(const sa::ModuleSettings& s, const std::vector<Part>& parts) {
    const auto& files = usable(s);
    if (!files) return std::unexpected(files.error());
    const Canon& canon = manager->canon(s.id);
    auto verses = resolve(canon, parts, s.info.abbreviation, sa::book_name_anywhere);
    if (!verses) return std::unexpected(std::move(verses.error()));
    const auto layout = *layout_of(s.driver);
    const char letter = block_letter(s.block_type);
    Passage passage{.version = s.info, .verses = {}};
    for (const VerseRef& at : *verses) {
      const auto raw = manager->read(s.id, at);
      const CanonBook& book = canon.books[at.book];
      if (raw.moved)
        return std::unexpected(about(s, Failure(Fault::key_moved, place_text(book, at.chapter, at.verse))));
      const auto& testament = files->testaments[static_cast<std::size_t>(raw.testament - 1)];
      if (!testament.present || raw.testament_index >= testament.entries) continue;
      const std::string file = text_file_name(layout, raw.testament, letter);
      if (raw.stored_size > 0 && raw.raw_size == 0) return std::unexpected(damaged(s, file));
      if (s.ciphered && !is_valid_utf8(raw.text)) return std::unexpected(damaged(s, file));
      std::string text = one_line(raw.text);
      if (text.empty()) continue;
      passage.verses.push_back({.book = book.osis, .chapter = at.chapter, .verse = at.verse, .text = std::move(text)});
    }
    if (passage.verses.empty() && !verses->empty()) {
      const VerseRef& first = verses->front();
      return std::unexpected(
          about(s, Failure(Fault::no_text, place_text(canon.books[first.book], first.chapter, first.verse))));
    }
    return passage;
  }
};

Library::Library() : state_(std::make_unique<State>()) {}

Library::Library(const std::vector<std::filesystem::path>& roots) : state_(std::make_unique<State>()) {
  std::vector<std::string> folders;
  folders.reserve(roots.size());
  for (const auto& r : roots) folders.push_back(r.string());
  state_->roots = std::move(folders);
}

Library::~Library() = default;

std::vector<BibleInfo> Library::list_bibles() {
  const std::lock_guard lock(mutex_);
  state_->rescan();
  std::vector<BibleInfo> out;
  for (const auto& s : state_->bibles) {
    BibleInfo info = s.info;
    const auto& files = state_->usable(s);
    if (!files) info.problem = text_of(files.error());
    out.push_back(std::move(info));
  }
  // Spanish Bibles first, then by abbreviation.
  std::ranges::stable_sort(out, [](const BibleInfo& a, const BibleInfo& b) {
    return std::pair(a.language != "es", a.abbreviation) < std::pair(b.language != "es", b.abbreviation);
  });
  return out;
}

std::expected<Passage, Failure> Library::read_passage(std::string_view version, std::string_view reference) {
  auto parts = parse_reference(reference);
  if (!parts) return std::unexpected(std::move(parts.error()));
  const std::lock_guard lock(mutex_);
  const auto* settings = state_->lookup(version);
  if (settings == nullptr) return std::unexpected(Failure(Fault::not_installed, quoted(version)));
  return state_->read(*settings, *parts);
}

std::expected<Canon, Failure> Library::versification(std::string_view version) {
  const std::lock_guard lock(mutex_);
  const auto* settings = state_->lookup(version);
  if (settings == nullptr) return std::unexpected(Failure(Fault::not_installed, quoted(version)));
  const auto& files = state_->usable(*settings);
  if (!files) return std::unexpected(files.error());
  return state_->manager->canon(settings->id);
}

}  // namespace orvela::bible
