// What the host tells the page about the machine's media stack: the answer's shape, and the MP3
// rule against GStreamer's real registry (Debian's mpg123 and libav decoders), decoders ranked out
// as GST_PLUGIN_FEATURE_RANK does it. GStreamer reads that setting once, at its start: each case
// starts it in a child process of its own.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "media/support.hpp"

using namespace orvela::media;

TEST(MediaSupportJson, NamesBothHalves) {
  EXPECT_EQ(to_json({.audio_output = true, .mp3 = false}).dump(), R"({"audioOutput":true,"mp3":false})");
  EXPECT_EQ(to_json({}).dump(), R"({"audioOutput":false,"mp3":false})");
}

struct RankCase {
  const char* label;
  const char* ranks;  // GST_PLUGIN_FEATURE_RANK, or null for GStreamer's own ranks
  bool decodable;
  friend void PrintTo(const RankCase& c, std::ostream* os) { *os << c.label; }
};
class Mp3Decoder : public testing::TestWithParam<RankCase> {};
TEST_P(Mp3Decoder, IsFoundUnlessEveryDecoderIsRankedOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RankCase& c = GetParam();
  EXPECT_EXIT(
      {
        if (c.ranks) setenv("GST_PLUGIN_FEATURE_RANK", c.ranks, 1);
        init_gstreamer();
        std::_Exit(mp3_decodable() ? 10 : 20);
      },
      testing::ExitedWithCode(c.decodable ? 10 : 20), "");
}
INSTANTIATE_TEST_SUITE_P(
    Registry, Mp3Decoder,
    testing::Values(RankCase{"installed", nullptr, true},
                    // libav's floating-point decoder still takes MP3 when these two are out.
                    RankCase{"mpg123_and_avdec_mp3_out", "mpg123audiodec:0,avdec_mp3:0", true},
                    RankCase{"every_decoder_out", "mpg123audiodec:0,avdec_mp3:0,avdec_mp3float:0", false},
                    RankCase{"ranked_below_marginal", "mpg123audiodec:32,avdec_mp3:32,avdec_mp3float:32", false}),
    [](const auto& info) { return info.param.label; });
