#include "bible/sword_access.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <filemgr.h>
#include <localemgr.h>
#include <markupfiltmgr.h>
#include <osisfootnotes.h>
#include <osislemma.h>
#include <osismorph.h>
#include <osisscripref.h>
#include <swlocale.h>
#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <swoptfilter.h>
#include <thmlfootnotes.h>
#include <thmllemma.h>
#include <thmlmorph.h>
#include <thmlscripref.h>
#include <versekey.h>
#include <versificationmgr.h>

#include "base/text.hpp"

namespace orvela::bible::sword_access {

namespace {

constexpr std::string_view kBibleCategory = "Biblical Texts";

// Every option whose words are not the verse's own text is turned off; the text stays whole
// (Hebrew vowel points and Greek accents are left as the module gives them).
constexpr std::array<std::pair<const char*, const char*>, 15> kOptions = {{
    {"Strong's Numbers", "Off"},
    {"Morphological Tags", "Off"},
    {"Lemmas", "Off"},
    {"Footnotes", "Off"},
    {"Cross-references", "Off"},
    {"Headings", "Off"},
    {"Glosses", "Off"},
    {"Word Javascript", "Off"},
    {"Transliterated Forms", "Off"},
    {"Enumerations", "Off"},
    {"Morpheme Segmentation", "Off"},
    {"Transliteration", "Off"},
    {"Red letter words", "Off"},
    {"Hebrew Cantillation", "Off"},
    {"Textual Variants", "Primary Reading"},
}};

// Conf texts are UTF-8 or, in older modules, Latin-1.
std::string conf_text(const char* value) {
  const std::string_view bytes = value == nullptr ? "" : value;
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (const unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string entry(const sword::ConfigEntMap& section, const char* key) {
  const auto it = section.find(key);
  return it == section.end() ? std::string() : conf_text(it->second.c_str());
}

bool has_entry(const sword::ConfigEntMap& section, const char* key) { return section.find(key) != section.end(); }

std::string spanish(const char* long_name) {
  static sword::SWLocale* es = sword::LocaleMgr::getSystemLocaleMgr()->getLocale("es");
  return conf_text(es != nullptr ? es->translate(long_name) : long_name);
}

const sword::VersificationMgr::System* system_named(const char* name) {
  auto* mgr = sword::VersificationMgr::getSystemVersificationMgr();
  const auto* system = mgr->getVersificationSystem(name);
  return system != nullptr ? system : mgr->getVersificationSystem("KJV");
}

}  // namespace

struct Manager::Impl {
  // The filters this program adds; they outlive the manager, which only points to them.
  std::vector<std::unique_ptr<sword::SWOptionFilter>> filters;
  std::unique_ptr<sword::SWMgr> mgr;
  std::map<std::string, Canon, std::less<>> canons;  // by versification name
  std::map<std::string, std::unique_ptr<sword::SWKey>, std::less<>> keys;
  // The mods.d folders added to the main configuration ("~/.sword/mods.d").
  std::vector<std::filesystem::path> conf_dirs;

  sword::SWModule* module(std::string_view id) const {
    const auto it = mgr->getModules().find(sword::SWBuf(std::string(id).c_str()));
    return it == mgr->getModules().end() ? nullptr : it->second;
  }

  const sword::VersificationMgr::System* system_of(std::string_view id) const {
    auto* m = module(id);
    const char* name = m != nullptr ? m->getConfigEntry("Versification") : nullptr;
    return system_named(name != nullptr && *name != '\0' ? name : "KJV");
  }

  sword::VerseKey& key_of(std::string_view id) {
    auto it = keys.find(id);
    if (it == keys.end()) {
      std::unique_ptr<sword::SWKey> key(module(id)->createKey());
      it = keys.emplace(std::string(id), std::move(key)).first;
    }
    auto* verse_key = dynamic_cast<sword::VerseKey*>(it->second.get());
    verse_key->setAutoNormalize(false);
    verse_key->setIntros(false);
    return *verse_key;
  }

  // Modules only declare the option filters their authors thought of: the RV1909 lists Strong's
  // numbers but not lemmas, which plain text then shows as "<H7969>".
  void add_text_filters(sword::SWModule& m) {
    const std::string_view source = m.getConfigEntry("SourceType") != nullptr ? m.getConfigEntry("SourceType") : "";
    std::vector<sword::SWOptionFilter*> mine;
    if (source == "OSIS") {
      mine = {own(std::make_unique<sword::OSISLemma>()), own(std::make_unique<sword::OSISMorph>()),
              own(std::make_unique<sword::OSISFootnotes>()), own(std::make_unique<sword::OSISScripref>())};
    } else if (source == "ThML") {
      mine = {own(std::make_unique<sword::ThMLLemma>()), own(std::make_unique<sword::ThMLMorph>()),
              own(std::make_unique<sword::ThMLFootnotes>()), own(std::make_unique<sword::ThMLScripref>())};
    }
    for (auto* f : mine) {
      f->setOptionValue("Off");
      m.addOptionFilter(f);
    }
  }

  sword::SWOptionFilter* own(std::unique_ptr<sword::SWOptionFilter> f) {
    filters.push_back(std::move(f));
    return filters.back().get();
  }
};

Manager::Manager(const std::optional<std::vector<std::string>>& roots) : impl_(std::make_unique<Impl>()) {
  // Failures are answered in Spanish by the library; SWORD's own notes would only clutter stderr.
  sword::SWLog::getSystemLog()->setLogLevel(0);
  auto* markup = new sword::MarkupFilterMgr(sword::FMT_PLAIN);  // owned by the manager
  if (!roots) {
    impl_->mgr = std::make_unique<sword::SWMgr>(markup);
    const sword::SWBuf home = sword::FileMgr::getSystemFileMgr()->getHomeDir();
    if (home.length() > 0) impl_->conf_dirs.push_back(std::filesystem::path(home.c_str()) / ".sword" / "mods.d");
  } else {
    const std::string first = roots->empty() ? std::string("/nonexistent") : roots->front();
    impl_->mgr = std::make_unique<sword::SWMgr>(first.c_str(), true, markup, false, false);
    for (std::size_t i = 1; i < roots->size(); ++i) {
      impl_->mgr->augmentModules((*roots)[i].c_str());
      impl_->conf_dirs.push_back(std::filesystem::path((*roots)[i]) / "mods.d");
    }
  }
  for (const auto& [name, value] : kOptions) impl_->mgr->setGlobalOption(name, value);
  for (auto& [name, m] : impl_->mgr->getModules()) {
    if (std::string_view(m->getType()) == kBibleCategory) impl_->add_text_filters(*m);
  }
}

Manager::~Manager() = default;

namespace {

ModuleSettings settings_of(const std::string& id, const sword::ConfigEntMap& section, sword::SWModule* m) {
  ModuleSettings s;
  s.id = id;
  s.info.id = id;
  s.info.abbreviation = entry(section, "Abbreviation");
  if (s.info.abbreviation.empty()) s.info.abbreviation = id;
  s.info.name = entry(section, "Description");
  if (s.info.name.empty()) s.info.name = s.info.abbreviation;
  s.info.language = entry(section, "Lang");
  s.created = m != nullptr;
  s.driver = entry(section, "ModDrv");
  s.block_type = entry(section, "BlockType");
  if (m != nullptr && m->getConfigEntry("AbsoluteDataPath") != nullptr)
    s.data_dir = m->getConfigEntry("AbsoluteDataPath");
  s.ciphered = has_entry(section, "CipherKey");
  s.locked = s.ciphered && entry(section, "CipherKey").empty();
  return s;
}

// A section SWORD made no module of, yet written for a Bible: its driver is one SWORD lacks.
bool looks_like_bible(const sword::ConfigEntMap& section) {
  return entry(section, "Category") == kBibleCategory || entry(section, "ModDrv").find("Text") != std::string::npos;
}

}  // namespace

std::vector<ModuleSettings> Manager::bibles() const {
  std::vector<ModuleSettings> out;
  std::set<std::string, std::less<>> seen;
  for (const auto& [name, m] : impl_->mgr->getModules()) {
    seen.insert(conf_text(name.c_str()));
    if (std::string_view(m->getType()) != kBibleCategory) continue;
    out.push_back(settings_of(conf_text(name.c_str()), m->getConfig(), m));
  }
  // Modules of a driver SWORD does not know are only in their conf files.
  auto unknown = [&](const sword::SectionMap& sections) {
    for (const auto& [name, section] : sections) {
      const std::string id = conf_text(name.c_str());
      if (seen.contains(id) || !looks_like_bible(section)) continue;
      seen.insert(id);
      out.push_back(settings_of(id, section, nullptr));
    }
  };
  if (impl_->mgr->config != nullptr) unknown(impl_->mgr->config->getSections());
  for (const auto& dir : impl_->conf_dirs) {
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(dir, ec)) {
      if (file.path().extension() != ".conf" || !file.is_regular_file(ec)) continue;
      sword::SWConfig conf(file.path().c_str());
      unknown(conf.getSections());
    }
  }
  return out;
}

const Canon& Manager::canon(std::string_view id) {
  const auto* system = impl_->system_of(id);
  const std::string name = system->getName();
  auto it = impl_->canons.find(name);
  if (it != impl_->canons.end()) return it->second;
  Canon canon;
  for (int i = 0; i < system->getBookCount(); ++i) {
    const auto* book = system->getBook(i);
    CanonBook b{.osis = book->getOSISName(), .name = spanish(book->getLongName()), .verses = {}};
    for (int c = 1; c <= book->getChapterMax(); ++c) b.verses.push_back(book->getVerseMax(c));
    canon.books.push_back(std::move(b));
  }
  return impl_->canons.emplace(name, std::move(canon)).first->second;
}

namespace {

void place_key(sword::VerseKey& key, const sword::VersificationMgr::System& system, const VerseRef& at) {
  const int old_books = system.getBMAX()[0];
  const int book = static_cast<int>(at.book);
  key.setTestament(static_cast<char>(book < old_books ? 1 : 2));
  key.setBook(static_cast<char>(book < old_books ? book + 1 : book - old_books + 1));
  key.setChapter(at.chapter);
  key.setVerse(at.verse);
}

}  // namespace

std::array<std::uint64_t, 2> Manager::needed_entries(std::string_view id) {
  const auto* system = impl_->system_of(id);
  auto& key = impl_->key_of(id);
  const Canon& books = canon(id);
  const int old_books = system->getBMAX()[0];
  const int all_books = static_cast<int>(books.books.size());
  std::array<std::uint64_t, 2> needed{0, 0};
  // The last verse of each testament has the highest entry.
  const std::array<std::pair<int, int>, 2> last = {{{0, old_books - 1}, {old_books, all_books - 1}}};
  for (std::size_t t = 0; t < last.size(); ++t) {
    const auto [first_book, last_book] = last[t];
    if (last_book < first_book) continue;
    const auto& book = books.books[static_cast<std::size_t>(last_book)];
    if (book.verses.empty()) continue;
    place_key(key, *system,
              {.book = static_cast<std::size_t>(last_book),
               .chapter = static_cast<int>(book.verses.size()),
               .verse = book.verses.back()});
    needed[t] = static_cast<std::uint64_t>(key.getTestamentIndex()) + 1;
  }
  return needed;
}

RawVerse Manager::read(std::string_view id, const VerseRef& at) {
  auto* m = impl_->module(id);
  const auto* system = impl_->system_of(id);
  auto& key = impl_->key_of(id);
  place_key(key, *system, at);
  RawVerse out;
  out.testament = static_cast<unsigned char>(key.getTestament());
  out.testament_index = static_cast<std::uint64_t>(key.getTestamentIndex());
  m->setKey(key);
  const auto* where = dynamic_cast<const sword::VerseKey*>(m->getKey());
  out.moved = where == nullptr || where->getChapter() != at.chapter || where->getVerse() != at.verse ||
              where->getTestament() != key.getTestament() || where->getBook() != key.getBook();
  if (out.moved) return out;
  const sword::SWBuf raw = m->getRawEntryBuf();
  out.stored_size = static_cast<std::uint64_t>(m->getEntrySize() > 0 ? m->getEntrySize() : 0);
  out.raw_size = raw.length();
  if (raw.length() > 0) out.text = m->renderText(raw.c_str(), static_cast<int>(raw.length())).c_str();
  return out;
}

std::optional<std::string> book_name_anywhere(std::string_view osis) {
  auto* mgr = sword::VersificationMgr::getSystemVersificationMgr();
  for (const auto& name : mgr->getVersificationSystems()) {
    const auto* system = mgr->getVersificationSystem(name.c_str());
    if (system == nullptr) continue;
    for (int i = 0; i < system->getBookCount(); ++i) {
      if (osis == system->getBook(i)->getOSISName()) return spanish(system->getBook(i)->getLongName());
    }
  }
  return std::nullopt;
}

}  // namespace orvela::bible::sword_access
