// Names that stop being regular files: a track or an archive swapped for a FIFO (or a folder)
// between the check and the open. No command may wait on such a name: each answers, the busy
// flag is free afterwards and the next command works.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <ostream>
#include <thread>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs `fn` on its own thread. A call still running after `limit` is stuck in the kernel for
// good, so the whole test program stops there instead of hanging until the ctest time-out.
template <class F>
auto answers_within(std::chrono::seconds limit, const char* what, F fn) {
  auto result = std::async(std::launch::async, std::move(fn));
  if (result.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not answer within %lld s: a thread is stuck\n", what,
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  return result.get();
}

enum class Kind { regular, fifo, folder, missing, link_to_fifo, link_to_regular };

struct OpenCase {
  const char* label;
  Kind kind;
  bool opens;
  int errnum;  // when it does not open: 0 for "not a regular file"
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }
};
class OpenRegular : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegular, NeverWaitsAndKeepsOnlyRegularFiles) {
  TempDir dir;
  const fs::path p = dir.path() / "x.mp3";
  switch (GetParam().kind) {
    case Kind::regular: write_file(p, "abc"); break;
    case Kind::fifo: ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); break;
    case Kind::folder: fs::create_directories(p); break;
    case Kind::missing: break;
    case Kind::link_to_fifo:
      ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0644), 0);
      fs::create_symlink(dir.path() / "pipe", p);
      break;
    case Kind::link_to_regular:
      write_file(dir.path() / "real", "abc");
      fs::create_symlink(dir.path() / "real", p);
      break;
  }
  auto opened = answers_within(10s, "open_regular", [&] { return ap::detail::open_regular(p); });
  ASSERT_EQ(opened.has_value(), GetParam().opens);
  if (opened) {
    char buf[8];
    EXPECT_EQ(::read(opened->get(), buf, sizeof buf), 3) << "reads as a plain blocking file";
  } else {
    EXPECT_EQ(opened.error().errnum, GetParam().errnum);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenRegular,
    ::testing::Values(OpenCase{"regular", Kind::regular, true, 0},
                      OpenCase{"fifo", Kind::fifo, false, 0},
                      OpenCase{"folder", Kind::folder, false, 0},
                      OpenCase{"missing", Kind::missing, false, ENOENT},
                      OpenCase{"link_to_fifo", Kind::link_to_fifo, false, 0},
                      OpenCase{"link_to_regular", Kind::link_to_regular, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SpecialFiles, TrackAndArchiveThatAreFifosAnswerAtOnce) {
  FakeAppHandle app;
  write_file(app.library() / "cantado" / "001.mp3", "uno");
  ASSERT_EQ(::mkfifo((app.library() / "cantado" / "009.mp3").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((app.root() / "pack.zip").c_str(), 0644), 0);

  auto opened = answers_within(10s, "open_hymn_audio", [&] { return ap::open_hymn_audio(app, "cantado", "009.mp3"); });
  ASSERT_FALSE(opened);
  EXPECT_EQ(error_text(opened), "Archivo no encontrado: " + (app.library() / "cantado" / "009.mp3").string());

  auto import = answers_within(10s, "import_audio_zip", [&] { return ap::import_audio_zip(app, (app.root() / "pack.zip").string()); });
  ASSERT_FALSE(import);
  EXPECT_EQ(error_text(import), kZipMissing);
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());

  auto extract = answers_within(10s, "extract_zip_into_dir", [&] {
    return ap::extract_zip_into_dir(app, app.root() / "pack.zip", app.library());
  });
  ASSERT_FALSE(extract);
  EXPECT_EQ(error_text(extract), "No se pudo abrir el archivo ZIP: no es un archivo regular");
}

TEST(SpecialFiles, ReadsWhileTheTrackFlipsToAFifoAllAnswer) {
  FakeAppHandle app;
  const fs::path track = app.library() / "cantado" / "009.mp3";
  write_file(app.library() / "cantado" / "010.mp3", "diez");
  write_file(track, "nueve");
  // "9.mp3" names its own path when the fallback finds no regular "009..." either.
  const std::set<std::string> not_found = {"Archivo no encontrado: " + track.string(),
                                           "Archivo no encontrado: " + (track.parent_path() / "9.mp3").string()};

  std::atomic<int> whole{0};
  std::atomic<int> refused{0};
  {
    FlippingName flipping(track, "nueve");
    // More concurrent readers than the pools have threads, many reads each: a single read
    // stuck in open(2) would keep its worker for good.
    answers_within(60s, "reads during the flips", [&] {
      std::vector<std::jthread> readers;
      for (int t = 0; t < 24; ++t) {
        readers.emplace_back([&, t] {
          for (int i = 0; i < 40; ++i) {
            auto r = t % 4 < 2 ? read_hymn_audio(app, "cantado", t % 2 ? "9.mp3" : "009.mp3")
                               : read_opened(ap::open_hymn_audio(app, "cantado", t % 2 ? "9.mp3" : "009.mp3"));
            if (r && std::string(r->begin(), r->end()) == "nueve") {
              ++whole;
            } else if (!r && not_found.contains(error_text(r))) {
              ++refused;
            } else {
              ADD_FAILURE() << (r ? std::string("unexpected bytes") : error_text(r));
            }
          }
        });
      }
      return 0;
    });
    EXPECT_GT(flipping.flips(), 10u);
  }
  EXPECT_EQ(whole + refused, 24 * 40);
  auto after = answers_within(10s, "read after the flips", [&] { return read_hymn_audio(app, "cantado", "10.mp3"); });
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(std::string(after->begin(), after->end()), "diez");
}

TEST(SpecialFiles, ImportsWhileTheArchiveFlipsToAFifoAllAnswerAndFreeTheFlag) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "orvela-audios.zip";
  write_zip(zip, {{"cantado/001.mp3", "uno"}, {"acapella/002.mp3", "dos"}});
  const std::string pack = read_file(zip);
  int installed = 0;
  {
    FlippingName flipping(zip, pack);
    answers_within(60s, "imports during the flips", [&] {
      for (int i = 0; i < 60; ++i) {
        auto r = ap::import_audio_zip(app, zip.string());
        EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
        if (r) {
          ++installed;
          EXPECT_EQ(r->total_count, 2u);
        } else {
          EXPECT_EQ(error_text(r), kZipMissing);
        }
      }
      return 0;
    });
  }
  for (const auto& p : tree(app.library())) EXPECT_FALSE(p.ends_with(".tmp")) << p;
  auto r = answers_within(10s, "import after the flips", [&] { return ap::import_audio_zip(app, zip.string()); });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->total_count, 2u);
}

}  // namespace
