// The passage reference as the page sends it, and its check against a versification: every
// chapter and verse must exist, and the refusal names what does not.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bible/reference.hpp"
#include "bible/versification.hpp"

namespace b = orvela::bible;

namespace {

// Three books are enough to cross chapters and books: a one-chapter book among them.
b::Canon small_canon() {
  return {.books = {{.osis = "Ruth", .name = "Rut", .verses = {22, 23, 18, 22}},
                    {.osis = "Obad", .name = "Abdías", .verses = {21}},
                    {.osis = "1John", .name = "1 Juan", .verses = {10, 29, 24, 21, 21}}}};
}

std::string verses_of(const std::string& reference) {
  auto parts = b::parse_reference(reference);
  if (!parts) return "parse: " + b::text_of(parts.error());
  auto verses = b::resolve(small_canon(), *parts, "RV1909");
  if (!verses) return b::text_of(verses.error());
  std::string out;
  const auto canon = small_canon();
  for (const auto& v : *verses) {
    if (!out.empty()) out += ' ';
    out += canon.books[v.book].osis + "." + std::to_string(v.chapter) + "." + std::to_string(v.verse);
  }
  return out;
}

}  // namespace

struct ResolveCase {
  const char* reference;
  const char* expected;  // the verses, or the refusal
};

class Resolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, GivesTheVersesOrNamesWhatIsOutOfRange) {
  EXPECT_EQ(verses_of(GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Resolve,
    testing::Values(
        ResolveCase{"Ruth.1.2", "Ruth.1.2"}, ResolveCase{"Ruth.1.21-Ruth.2.1", "Ruth.1.21 Ruth.1.22 Ruth.2.1"},
        ResolveCase{"Ruth.4.21-Obad.1.2", "Ruth.4.21 Ruth.4.22 Obad.1.1 Obad.1.2"},
        ResolveCase{"Ruth.1.1,1John.5.21", "Ruth.1.1 1John.5.21"}, ResolveCase{"Ruth.2.3-Ruth.2.3", "Ruth.2.3"},
        // A chapter alone is all of it; an end chapter runs to its last verse.
        ResolveCase{"1John.5.19-1John.5", "1John.5.19 1John.5.20 1John.5.21"},
        ResolveCase{"Obad", "Obad.1.1 Obad.1.2 Obad.1.3 Obad.1.4 Obad.1.5 Obad.1.6 Obad.1.7 Obad.1.8 Obad.1.9 "
                            "Obad.1.10 Obad.1.11 Obad.1.12 Obad.1.13 Obad.1.14 Obad.1.15 Obad.1.16 "
                            "Obad.1.17 Obad.1.18 Obad.1.19 Obad.1.20 Obad.1.21"},
        ResolveCase{"Ruth.01.002", "Ruth.1.2"}));

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, Resolve,
    testing::Values(ResolveCase{"1John.3.30", "1 Juan 3 tiene 24 versículos: no hay versículo 30."},
                    ResolveCase{"1John.3.1-1John.3.30", "1 Juan 3 tiene 24 versículos: no hay versículo 30."},
                    ResolveCase{"1John.9.1", "1 Juan tiene 5 capítulos: no hay capítulo 9."},
                    ResolveCase{"Obad.2.1", "Abdías tiene 1 capítulo: no hay capítulo 2."},
                    ResolveCase{"Ruth.0.1", "Rut tiene 4 capítulos: no hay capítulo 0."},
                    ResolveCase{"Ruth.1.0", "Rut 1 tiene 22 versículos: no hay versículo 0."},
                    ResolveCase{"Ruth.99999999999.1", "Rut tiene 4 capítulos: no hay capítulo 99999999999."},
                    ResolveCase{"Ruth.1.4294967296", "Rut 1 tiene 22 versículos: no hay versículo 4294967296."},
                    ResolveCase{"Matt.1.1", "El libro «Matt» no existe."},
                    ResolveCase{"Ruth.2.5-Ruth.2.1",
                                "El final del pasaje (Rut 2:1) va antes de su comienzo (Rut 2:5)."},
                    ResolveCase{"1John-Ruth", "El final del pasaje (Rut 4:22) va antes de su comienzo (1 Juan 1:1)."}));

INSTANTIATE_TEST_SUITE_P(NotAReference, Resolve,
                         testing::Values(ResolveCase{"", "parse: Falta la referencia del pasaje."},
                                         ResolveCase{"Juan 3:16", "parse: La referencia «Juan 3:16» no es válida."},
                                         ResolveCase{"Ruth.1.2-", "parse: La referencia «Ruth.1.2-» no es válida."},
                                         ResolveCase{"Ruth.1.2,", "parse: La referencia «Ruth.1.2,» no es válida."},
                                         ResolveCase{"Ruth..2", "parse: La referencia «Ruth..2» no es válida."},
                                         ResolveCase{"Ruth.1.2.3", "parse: La referencia «Ruth.1.2.3» no es válida."},
                                         ResolveCase{"Ruth.-1", "parse: La referencia «Ruth.-1» no es válida."},
                                         ResolveCase{"12.1.1", "parse: La referencia «12.1.1» no es válida."},
                                         ResolveCase{"R1uth.1", "El libro «R1uth» no existe."}));

TEST(ReferenceText, ControlCharactersAndLongTextsAreRefusedReadably) {
  EXPECT_EQ(verses_of(std::string("Ruth\x01\x1b[2J.1\x7f")), "parse: La referencia «Ruth[2J.1» no es válida.");
  // A C1 control (U+0085) and a broken UTF-8 byte.
  EXPECT_EQ(verses_of("Ru\xC2\x85th\xFF"), "parse: La referencia «Ruth\xEF\xBF\xBD» no es válida.");
  EXPECT_EQ(verses_of(std::string(1000, 'R')), "parse: La referencia «" + std::string(40, 'R') + "…» no es válida.");
  EXPECT_EQ(verses_of(std::string(10'000, 'R')), "parse: La referencia es demasiado larga.");
  std::string many = "Ruth.1.1";
  for (int i = 0; i < 50; ++i) many += ",Ruth.1.1";
  EXPECT_EQ(verses_of(many), "parse: La referencia tiene demasiadas partes (el máximo es 50).");
}

TEST(ReferenceText, APassageOverTheLimitIsRefusedBeforeAnyVerseIsListed) {
  b::Canon big{.books = {{.osis = "Ps", .name = "Salmos", .verses = std::vector<int>(150, 10)}}};
  auto parts = b::parse_reference("Ps.1.1-Ps.100.10");
  ASSERT_TRUE(parts);
  EXPECT_EQ(b::resolve(big, *parts, "RV1909")->size(), 1000u);
  parts = b::parse_reference("Ps.1.1-Ps.100.10,Ps.101.1");
  EXPECT_EQ(b::text_of(b::resolve(big, *parts, "RV1909").error()),
            "El pasaje es demasiado largo: el máximo es 1000 versículos.");
}

TEST(ReferenceText, ABookOfAnotherVersificationIsNamed) {
  auto parts = b::parse_reference("Tob.1.1");
  ASSERT_TRUE(parts);
  const auto elsewhere = [](std::string_view osis) -> std::optional<std::string> {
    if (osis == "Tob") return "Tobías";
    return std::nullopt;
  };
  EXPECT_EQ(b::text_of(b::resolve(small_canon(), *parts, "RV1909", elsewhere).error()),
            "Tobías no está en la Biblia RV1909.");
}
