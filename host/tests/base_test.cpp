// The base layer: the handle template that owns every C resource, URL decoding and UTF-8 repair.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <ostream>
#include <string_view>
#include <vector>

#include "base/handle.hpp"
#include "base/text.hpp"

using namespace orvela;

namespace {

std::vector<int> released;
void record(int value) { released.push_back(value); }
using Recorded = Handle<int, record, -1>;

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(Handle, ReleasesOnceWhateverHappensToIt) {
  released.clear();
  {
    Recorded a(1);
    Recorded b(std::move(a));       // moved: only b releases
    Recorded c(2);
    c = std::move(b);               // c's 2 goes now, 1 moves in
    Recorded d(3);
    EXPECT_EQ(d.release(), 3);      // given up: never released
    Recorded e(4);
    *e.out() = 5;                   // out() releases 4 before the C call fills it
    EXPECT_FALSE(a);
    EXPECT_TRUE(c);
  }
  EXPECT_EQ(released, (std::vector<int>{2, 4, 5, 1}));
}

TEST(Handle, FdIsClosedWithItsOwner) {
  int raw = -1;
  {
    const Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    raw = fd.get();
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
  Fd none(-1);
  EXPECT_FALSE(none);
}

// A text in and the text expected out of a conversion, named by the text in (bytes outside
// printable ASCII as \xNN, so that names stay readable whatever the case holds).
struct TextCase {
  std::string in, out;
  friend void PrintTo(const TextCase& c, std::ostream* os) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const unsigned char ch : c.in) {
      if (ch >= 0x20 && ch < 0x7F) {
        *os << ch;
      } else {
        *os << "\\x" << kHex[ch >> 4] << kHex[ch & 0xF];
      }
    }
  }
};

class PercentDecode : public testing::TestWithParam<TextCase> {};
TEST_P(PercentDecode, DecodesEscapesAndKeepsStrayPercents) {
  EXPECT_EQ(percent_decode(GetParam().in), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, PercentDecode,
                         testing::Values(TextCase{"/online%2F12", "/online/12"}, TextCase{"%41%62", "Ab"},
                                         TextCase{"100%", "100%"}, TextCase{"%4", "%4"},
                                         TextCase{"%zz%41", "%zzA"}, TextCase{"%C3%B1", "\xC3\xB1"}));

class Utf8Lossy : public testing::TestWithParam<TextCase> {};
TEST_P(Utf8Lossy, ReplacesInvalidSequences) {
  EXPECT_EQ(utf8_lossy(GetParam().in), GetParam().out);
  EXPECT_EQ(is_valid_utf8(GetParam().in), GetParam().in == GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Lossy,
    testing::Values(TextCase{"plain/ascii", "plain/ascii"},
                      TextCase{"m\xC3\xBAsica", "m\xC3\xBAsica"},
                      TextCase{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
                      // a cut-off three-byte sequence is one replacement
                      TextCase{"a\xE2\x82", "a\xEF\xBF\xBD"},
                      // overlong and surrogate encodings are invalid
                      TextCase{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"}));
