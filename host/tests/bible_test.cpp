// Bibles read with SWORD from Debian's own Reina-Valera 1909 (sword-text-sparv): the list, a
// passage's plain text, ranges, and every way a module can fail to be read.

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "bible/library.hpp"
#include "support/bibles.hpp"
#include "support/files.hpp"

namespace b = orvela::bible;
using namespace orvela::test;

namespace {

constexpr const char* kJohn316 =
    "Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no "
    "se pierda, mas tenga vida eterna.";

b::Library system_bibles() { return b::Library({kSystemSword}); }

std::string places(const b::Passage& p) {
  std::string out;
  for (const auto& v : p.verses) {
    if (!out.empty()) out += ' ';
    out += v.book + "." + std::to_string(v.chapter) + "." + std::to_string(v.verse);
  }
  return out;
}

// The same bytes again at `offset`, changed by a seeded generator.
void scramble(const fs::path& file, std::size_t offset, std::size_t count) {
  std::string bytes = read_file(file);
  std::mt19937 gen(7);
  for (std::size_t i = offset; i < offset + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(gen());
  write_file(file, bytes);
}

}  // namespace

TEST(Bibles, TheSystemListNamesTheRv1909) {
  b::Library library = system_bibles();
  const auto list = library.list_bibles();
  ASSERT_EQ(list.size(), 1u);
  nlohmann::ordered_json j = list.front();
  EXPECT_EQ(
      j.dump(),
      R"({"id":"spaRV1909eb","abbreviation":"RV1909","name":"Reina Valera 1909","language":"es","problem":null})");
}

TEST(Bibles, WithoutAnyModuleTheListIsEmptyAndAReadSaysSo) {
  TempDir empty;
  b::Library library({empty.path()});
  EXPECT_TRUE(library.list_bibles().empty());
  EXPECT_EQ(b::text_of(library.read_passage(kRv1909, "John.3.16").error()),
            "La Biblia «spaRV1909eb» no está instalada.");
  b::Library none(std::vector<fs::path>{});
  EXPECT_TRUE(none.list_bibles().empty());
}

TEST(Bibles, AModuleInTheUsersSwordFolderIsFound) {
  TempDir home;
  install_rv1909_copy(home.path() / ".sword", "spaMine", "Abbreviation=MIA\n");
  ASSERT_EQ(setenv("HOME", home.path().c_str(), 1), 0);
  b::Library library;
  bool mine = false;
  for (const auto& bible : library.list_bibles()) mine = mine || (bible.id == "spaMine" && bible.abbreviation == "MIA");
  EXPECT_TRUE(mine);
  auto passage = library.read_passage("spaMine", "John.3.16");
  ASSERT_TRUE(passage) << b::text_of(passage.error());
  EXPECT_EQ(passage->verses.at(0).text, kJohn316);
}

TEST(Bibles, AVerseIsItsPlainText) {
  b::Library library = system_bibles();
  auto passage = library.read_passage(kRv1909, "John.3.16");
  ASSERT_TRUE(passage) << b::text_of(passage.error());
  ASSERT_EQ(passage->verses.size(), 1u);
  EXPECT_EQ(passage->verses[0].text, kJohn316);
  EXPECT_EQ(passage->version.name, "Reina Valera 1909");
  nlohmann::ordered_json j = passage->verses[0];
  EXPECT_EQ(j.dump(), std::string(R"({"book":"John","chapter":3,"verse":16,"text":")") + kJohn316 + "\"}");
}

// The module marks words with lemmas the conf does not declare: plain text would show "<H7969>".
TEST(Bibles, NoMarkupSurvivesAnywhereInTheBible) {
  b::Library library = system_bibles();
  auto esther = library.read_passage(kRv1909, "Esth.8.9");
  ASSERT_TRUE(esther) << b::text_of(esther.error());
  EXPECT_NE(esther->verses.at(0).text.find("á veintitrés del mismo; y escribióse"), std::string::npos)
      << esther->verses[0].text;
  std::size_t verses = 0;
  for (const char* book :
       {"Gen",   "Exod", "Lev",  "Num",  "Deut", "Josh", "Judg",  "Ruth",   "1Sam",   "2Sam",  "1Kgs",
        "2Kgs",  "1Chr", "2Chr", "Ezra", "Neh",  "Esth", "Job",   "Ps",     "Prov",   "Eccl",  "Song",
        "Isa",   "Jer",  "Lam",  "Ezek", "Dan",  "Hos",  "Joel",  "Amos",   "Obad",   "Jonah", "Mic",
        "Nah",   "Hab",  "Zeph", "Hag",  "Zech", "Mal",  "Matt",  "Mark",   "Luke",   "John",  "Acts",
        "Rom",   "1Cor", "2Cor", "Gal",  "Eph",  "Phil", "Col",   "1Thess", "2Thess", "1Tim",  "2Tim",
        "Titus", "Phlm", "Heb",  "Jas",  "1Pet", "2Pet", "1John", "2John",  "3John",  "Jude",  "Rev"}) {
    // Chapter by chapter until the book has no more.
    for (int chapter = 1;; ++chapter) {
      auto passage = library.read_passage(kRv1909, std::string(book) + "." + std::to_string(chapter));
      if (!passage) {
        ASSERT_EQ(passage.error().kind, b::Fault::chapter_out_of_range) << book << " " << b::text_of(passage.error());
        ASSERT_GT(chapter, 1) << book;
        break;
      }
      for (const auto& v : passage->verses) {
        ++verses;
        ASSERT_EQ(v.text.find_first_of("<>"), std::string::npos) << places(*passage) << " " << v.text;
        ASSERT_FALSE(v.text.empty());
        ASSERT_NE(v.text.front(), ' ');
        ASSERT_NE(v.text.back(), ' ');
      }
    }
  }
  // The KJV numbering has 31,102 verses; this translation leaves 18 of them empty (Job 40:20-23,
  // Num 12:16, ...), its words counted in the verses around.
  EXPECT_EQ(verses, 31084u);
  EXPECT_EQ(b::text_of(library.read_passage(kRv1909, "Num.12.16").error()),
            "La Biblia RV1909 no trae el texto de Números 12:16.");
}

TEST(Bibles, ARangeRunsAcrossChaptersAndPartsKeepTheirOrder) {
  b::Library library = system_bibles();
  auto passage = library.read_passage(kRv1909, "John.3.35-John.4.2,Ps.23.1");
  ASSERT_TRUE(passage) << b::text_of(passage.error());
  EXPECT_EQ(places(*passage), "John.3.35 John.3.36 John.4.1 John.4.2 Ps.23.1");
  EXPECT_TRUE(passage->verses[2].text.starts_with("DE manera que como Jesús entendió")) << passage->verses[2].text;
  EXPECT_EQ(passage->verses[4].text, "Salmo de David. JEHOVÁ es mi pastor; nada me faltará.");
  auto chapter = library.read_passage(kRv1909, "Ps.117");
  ASSERT_TRUE(chapter);
  EXPECT_EQ(places(*chapter), "Ps.117.1 Ps.117.2");
}

struct OutOfRangeCase {
  const char* reference;
  const char* text;
};

class OutOfRange : public testing::TestWithParam<OutOfRangeCase> {};

// SWORD alone would read "1 Juan 3:30" as 1 Juan 4:6.
TEST_P(OutOfRange, IsRefusedWithWhatDoesNotExist) {
  b::Library library = system_bibles();
  auto passage = library.read_passage(kRv1909, GetParam().reference);
  ASSERT_FALSE(passage) << places(*passage);
  EXPECT_EQ(b::text_of(passage.error()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rv1909, OutOfRange,
    testing::Values(OutOfRangeCase{"1John.3.30", "1 Juan 3 tiene 24 versículos: no hay versículo 30."},
                    OutOfRangeCase{"Col.3.30-Col.3.35", "Colosenses 3 tiene 25 versículos: no hay versículo 30."},
                    OutOfRangeCase{"John.30.1", "Juan tiene 21 capítulos: no hay capítulo 30."},
                    OutOfRangeCase{"Jude.2.1", "Judas tiene 1 capítulo: no hay capítulo 2."},
                    OutOfRangeCase{"John.99999999999.1", "Juan tiene 21 capítulos: no hay capítulo 99999999999."},
                    OutOfRangeCase{"Tob.1.1", "Tobit no está en la Biblia RV1909."},
                    OutOfRangeCase{"Foo.1.1", "El libro «Foo» no existe."},
                    OutOfRangeCase{"Gen.1-Exod.40", "El pasaje es demasiado largo: el máximo es 1000 versículos."}));

struct DamageCase {
  const char* name;
  void (*damage)(const fs::path& data);
  const char* text;
};

class DamagedModule : public testing::TestWithParam<DamageCase> {};

// Damage to the New Testament's files: the read names the file and never shows a wrong verse.
TEST_P(DamagedModule, ReadsNothingAndNamesTheFile) {
  TempDir root;
  const fs::path data = install_rv1909_copy(root.path(), "spaBroken");
  GetParam().damage(data);
  b::Library library({root.path()});
  auto passage = library.read_passage("spaBroken", "John.3.16");
  ASSERT_FALSE(passage) << places(*passage) << " " << passage->verses.at(0).text;
  EXPECT_EQ(b::text_of(passage.error()), GetParam().text);
  const auto list = library.list_bibles();
  ASSERT_EQ(list.size(), 1u);
  // Bytes inside a compressed block only show when the block is read.
  if (std::string(GetParam().name) != "CorruptCompressedText") {
    EXPECT_EQ(list[0].problem, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedModule,
    testing::Values(DamageCase{"TruncatedText", [](const fs::path& d) { fs::resize_file(d / "nt.bzz", 300'000); },
                               "El archivo nt.bzz de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"MissingText", [](const fs::path& d) { fs::remove(d / "nt.bzz"); },
                               "El archivo nt.bzz de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"CorruptCompressedText", [](const fs::path& d) { scramble(d / "nt.bzz", 0, 800'000); },
                               "El archivo nt.bzz de la Biblia RV1909 está dañado o incompleto."},
                    // Random block sizes made SWORD allocate and read for seconds per verse.
                    DamageCase{"RandomBlockIndex", [](const fs::path& d) { scramble(d / "nt.bzs", 0, 336); },
                               "El archivo nt.bzz de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"HalfABlockEntry", [](const fs::path& d) { fs::resize_file(d / "nt.bzs", 330); },
                               "El archivo nt.bzs de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"RandomVerseIndex", [](const fs::path& d) { scramble(d / "nt.bzv", 100, 82'000); },
                               "El archivo nt.bzv de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"VerseIndexCutAtAnEntry", [](const fs::path& d) { fs::resize_file(d / "nt.bzv", 1000); },
                               "El archivo nt.bzv de la Biblia RV1909 está dañado o incompleto."},
                    DamageCase{"VerseIndexIsAFolder",
                               [](const fs::path& d) {
                                 fs::remove(d / "nt.bzv");
                                 fs::create_directory(d / "nt.bzv");
                               },
                               "El archivo nt.bzv de la Biblia RV1909 está dañado o incompleto."}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(Bibles, TheUndamagedTestamentOfADamagedModuleStillReadsWhenOnlyItsTextIsBad) {
  TempDir root;
  const fs::path data = install_rv1909_copy(root.path(), "spaBroken");
  scramble(data / "nt.bzz", 0, 800'000);
  b::Library library({root.path()});
  auto genesis = library.read_passage("spaBroken", "Gen.1.1");
  ASSERT_TRUE(genesis) << b::text_of(genesis.error());
  EXPECT_EQ(genesis->verses.at(0).text, "EN el principio crió Dios los cielos y la tierra.");
}

TEST(Bibles, ALockedModuleWithoutItsKeyIsListedWithItsProblem) {
  TempDir root;
  install_rv1909_copy(root.path(), "spaLocked", "CipherKey=\n");
  b::Library library({root.path()});
  const auto list = library.list_bibles();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].problem, "La Biblia RV1909 está cifrada: falta su clave de desbloqueo.");
  EXPECT_EQ(b::text_of(library.read_passage("spaLocked", "John.3.16").error()),
            "La Biblia RV1909 está cifrada: falta su clave de desbloqueo.");
}

TEST(Bibles, AWrongKeyIsNeverShownAsText) {
  TempDir root;
  install_rv1909_copy(root.path(), "spaWrongKey", "CipherKey=not-the-key\n");
  b::Library library({root.path()});
  EXPECT_EQ(
      b::text_of(library.read_passage("spaWrongKey", "John.3.16").error()),
      "La Biblia RV1909 no se pudo leer: su clave de desbloqueo no es la correcta o el archivo nt.bzz está dañado.");
}

TEST(Bibles, AnUnknownFormatIsListedAndRefused) {
  TempDir root;
  install_rv1909_copy(root.path(), "spaFuture", "", "zText9");
  b::Library library({root.path()});
  const auto list = library.list_bibles();
  ASSERT_EQ(list.size(), 1u);
  const char* text = "La Biblia RV1909 está en un formato que este programa no sabe leer (zText9).";
  EXPECT_EQ(list[0].problem, text);
  EXPECT_EQ(b::text_of(library.read_passage("spaFuture", "John.3.16").error()), text);
}

TEST(Bibles, AGarbledConfigurationListsNothingAndBreaksNothing) {
  TempDir root;
  install_rv1909_copy(root.path(), "spaGood");
  std::string garbage(4096, '\0');
  std::mt19937 gen(3);
  for (auto& c : garbage) c = static_cast<char>(gen());
  write_file(root.path() / "mods.d" / "garbage.conf", garbage);
  write_file(root.path() / "mods.d" / "half.conf", "[spaHalf]\nModDrv=zText\nDataPath=./nowhere/\n");
  b::Library library({root.path()});
  const auto list = library.list_bibles();
  for (const auto& bible : list) {
    if (bible.id == "spaGood") {
      EXPECT_FALSE(bible.problem);
    }
  }
  EXPECT_TRUE(library.read_passage("spaGood", "John.3.16"));
  EXPECT_EQ(b::text_of(library.read_passage("spaHalf", "John.3.16").error()),
            "La Biblia spaHalf no trae el texto de Juan 3:16.");
}

TEST(Bibles, AModuleInstalledWhileRunningIsReadWithoutRestarting) {
  TempDir root;
  b::Library library({root.path()});
  EXPECT_TRUE(library.list_bibles().empty());
  install_rv1909_copy(root.path(), "spaLater");
  auto passage = library.read_passage("spaLater", "John.3.16");
  ASSERT_TRUE(passage) << b::text_of(passage.error());
  EXPECT_EQ(passage->verses.at(0).text, kJohn316);
}
