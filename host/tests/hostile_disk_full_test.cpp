// A full disk under the data directory (a 2 MiB tmpfs mounted for the test; skipped where
// mounting is not permitted), during extraction and during download: the exact error text,
// no partial track under a final name, the busy flag free again and the next status answers.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"
#include "support/loopback_http.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {


// A tmpfs of `size` on `dir` for the life of the object.
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, const std::string& size) : dir_(dir) {
    fs::create_directories(dir);
    const std::string options = "size=" + size + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::uint64_t free_bytes() const {
    struct statvfs v {};
    ::statvfs(dir_.c_str(), &v);
    return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// Lets the disk itself run out, for the failures in the middle of an extraction.
const ap::detail::ExtractOptions kNoReserve{0};

#define REQUIRE_SMALL_DISK(disk)                                                        \
  if (!(disk).mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << (disk).why()

struct Pack {
  std::vector<std::pair<std::string, std::string>> tracks;  // in archive order
};

// `count` stored tracks of `size` bytes of noise, spread over the three renditions.
Pack make_pack(const fs::path& zip, int count, std::size_t size) {
  std::mt19937 rng(static_cast<unsigned>(count * 131 + size));
  Pack pack;
  ZipWriter w(zip);
  for (int i = 1; i <= count; ++i) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    char name[48];
    std::snprintf(name, sizeof name, "%s/%03d.mp3", kRenditions[i % 3], i);
    w.add(std::string("orvela-audios/") + name, bytes, /*deflate=*/false);
    pack.tracks.emplace_back(name, std::move(bytes));
  }
  w.close();
  return pack;
}

// Final track files and their bytes.
std::map<std::string, std::string> installed(const fs::path& library) {
  std::map<std::string, std::string> out;
  for (const auto& p : tree(library)) {
    const auto full = library / p;
    if (p.find('/') != std::string::npos && fs::is_regular_file(fs::symlink_status(full))) {
      out[p] = read_file(full);
    }
  }
  return out;
}

// After a failure: every final track is a whole entry, the flag is free, the status answers
// and counts exactly the final tracks. Returns the index of the first track not installed.
std::size_t expect_whole_tracks_and_a_status(FakeAppHandle& app, const Pack& pack) {
  const auto have = installed(app.library());
  std::map<std::string, std::string> wanted(pack.tracks.begin(), pack.tracks.end());
  for (const auto& [rel, bytes] : have) {
    if (!wanted.contains(rel)) {
      ADD_FAILURE() << "unexpected file " << rel;
      continue;
    }
    EXPECT_EQ(bytes.size(), wanted[rel].size()) << rel << " is partial under its final name";
    EXPECT_TRUE(bytes == wanted[rel]) << rel << " differs from its entry";
  }
  for (const auto& p : tree(app.library())) {
    if (p.find('/') == std::string::npos) {
      EXPECT_TRUE(fs::is_directory(app.library() / p)) << "left behind: " << p;
    }
  }
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load()) << "the busy flag must be free again";
  EXPECT_TRUE(app.events_of_stage("done").empty());
  auto status = ap::get_audio_status(app);
  EXPECT_TRUE(status.has_value()) << status.error();
  if (status) {
    EXPECT_EQ(status->total_count, have.size());
  }
  std::size_t first_missing = 0;
  while (first_missing < pack.tracks.size() && have.contains(pack.tracks[first_missing].first)) {
    ++first_missing;
  }
  return first_missing;
}

std::string write_error(const FakeAppHandle& app, const std::string& rel) {
  return "Error escribiendo " + (app.library() / rel).string() + kNoSpace;
}

TEST(HostileDiskFull, ImportOfMoreThanTheDiskHoldsWritesNothing) {
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "2m");
  REQUIRE_SMALL_DISK(disk);
  const Pack pack = make_pack(app.root() / "archives" / "pack.zip", 9, 300 * 1024);

  auto r = ap::detail::import_audio_zip_with(app, (app.root() / "archives" / "pack.zip").string(), kNoReserve);
  ASSERT_FALSE(r) << "2.7 MB of tracks cannot fit on 2 MiB";
  EXPECT_EQ(expect_whole_tracks_and_a_status(app, pack), 0u) << "the declared sizes are weighed first";
  EXPECT_EQ(error_text(r), write_error(app, pack.tracks[0].first));
  EXPECT_FALSE(fs::exists(app.library()));
}

TEST(HostileDiskFull, AnotherProgramFillingTheDiskDuringTheImport) {
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "2m");
  REQUIRE_SMALL_DISK(disk);
  const Pack pack = make_pack(app.root() / "archives" / "pack.zip", 5, 240 * 1024);
  fs::create_directories(app.data());

  // Races the extraction for the same space, chunk by chunk, until the disk is full.
  std::jthread filler([&app] {
    write_file(app.data() / "filler", "");
    std::ofstream out(app.data() / "filler", std::ios::binary);
    const std::string chunk(16 * 1024, 'f');
    for (int i = 0; i < 160 && out; ++i) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      out.flush();
      std::this_thread::yield();
    }
  });
  auto r = ap::detail::import_audio_zip_with(app, (app.root() / "archives" / "pack.zip").string(), kNoReserve);
  filler.join();

  if (r) {  // the import won the race
    EXPECT_EQ(installed(app.library()),
              (std::map<std::string, std::string>(pack.tracks.begin(), pack.tracks.end())));
  } else {
    const std::size_t stop = expect_whole_tracks_and_a_status(app, pack);
    ASSERT_LT(stop, pack.tracks.size());
    EXPECT_EQ(error_text(r), write_error(app, pack.tracks[stop].first));
  }
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}

class HostileDiskFullDownload : public ::testing::Test {
 protected:
  // Serves `body` whole, with its length declared.
  void serve(std::string body) {
    body_ = std::move(body);
    server_ = std::make_unique<LoopbackHttpServer>([this](const std::string&, HttpConnection& c) {
      if (c.head(200, "OK", static_cast<long long>(body_.size()))) c.send(body_);
    });
  }
  std::string url() const { return server_->url("/orvela-audios.zip"); }
  // Writes a pack of `tracks` tracks of 300 KiB among the application's archives and serves it.
  Pack serve_pack(const FakeAppHandle& app, int tracks) {
    const fs::path zip = app.root() / "archives" / "served.zip";
    Pack pack = make_pack(zip, tracks, 300 * 1024);
    serve(read_file(zip));
    return pack;
  }

  std::string body_;
  std::unique_ptr<LoopbackHttpServer> server_;
};

TEST_F(HostileDiskFullDownload, ArchiveLargerThanTheDiskRemovesThePartFile) {
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "2m");
  REQUIRE_SMALL_DISK(disk);
  const Pack pack = serve_pack(app, 10);
  const auto free_before = disk.free_bytes();

  auto r = ap::download_audio_pack(app, url());
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), std::string("Error escribiendo descarga en disco") + kNoSpace);
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip.part"));
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip"));
  EXPECT_EQ(expect_whole_tracks_and_a_status(app, pack), 0u) << "nothing was installed";
  EXPECT_GE(disk.free_bytes() + 64 * 1024, free_before) << "the space is given back";
}

TEST_F(HostileDiskFullDownload, ArchiveFitsButItsTracksDoNot) {
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "2m");
  REQUIRE_SMALL_DISK(disk);
  const Pack pack = serve_pack(app, 4);

  ap::detail::DownloadOptions options;
  options.free_space_reserve = 0;
  auto r = ap::detail::download_audio_pack_with(app, url(), options);
  ASSERT_FALSE(r) << "1.2 MB of archive and 1.2 MB of tracks cannot share 2 MiB";
  const std::size_t stop = expect_whole_tracks_and_a_status(app, pack);
  ASSERT_LT(stop, pack.tracks.size());
  EXPECT_EQ(error_text(r), write_error(app, pack.tracks[stop].first));
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip"))
      << "the archive is removed after a failed extraction";
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip.part"));
}

// ---- the reserve: what is installed must leave room on the disk ----

struct ReserveCase {
  const char* label;
  std::uint64_t reserve;
  std::vector<std::pair<std::string, std::size_t>> entries;  // name, size
  bool fits;
  friend void PrintTo(const ReserveCase& c, std::ostream* os) { *os << c.label; }
};
class HostileDiskReserve : public ::testing::TestWithParam<ReserveCase> {};

// The declared sizes of the tracks are weighed against the free space before the first write:
// a pack that would eat into the reserve writes nothing at all.
TEST_P(HostileDiskReserve, TracksMustLeaveTheReserveFreeBeforeAnythingIsWritten) {
  const auto& c = GetParam();
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "2m");
  REQUIRE_SMALL_DISK(disk);
  const fs::path zip = app.root() / "archives" / "pack.zip";
  std::vector<Entry> entries;
  for (const auto& [name, size] : c.entries) entries.push_back({name, std::string(size, 'x')});
  write_zip(zip, entries);

  auto r = ap::detail::import_audio_zip_with(app, zip.string(), ap::detail::ExtractOptions{c.reserve});
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  if (c.fits) {
    ASSERT_TRUE(r) << r.error();
    return;
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), write_error(app, "cantado/001.mp3"));
  EXPECT_FALSE(fs::exists(app.library())) << "nothing may be written";
  EXPECT_TRUE(app.events_of_stage("extracting").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileDiskReserve,
    ::testing::Values(
        ReserveCase{"fits_beside_the_reserve", 1024 * 1024, {{"cantado/001.mp3", 300 * 1024}, {"acapella/001.mp3", 300 * 1024}}, true},
        ReserveCase{"eats_into_the_reserve", 1024 * 1024, {{"cantado/001.mp3", 600 * 1024}, {"acapella/001.mp3", 600 * 1024}}, false},
        // what is not installed does not count
        ReserveCase{"skipped_entries_do_not_count", 1024 * 1024,
                    {{"cantado/001.mp3", 300 * 1024}, {"docs/manual.pdf", 1200 * 1024}, {"cantado/sub/x.mp3", 600 * 1024}}, true},
        // the default reserve is far larger than this whole disk
        ReserveCase{"default_reserve", ap::detail::kFreeSpaceReserve, {{"cantado/001.mp3", 3}}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A body with no end, or one larger than announced, stops once it would eat into the reserve,
// whatever the server claims.
struct BodyCapCase {
  const char* label;
  long long announced;  // < 0: none
  friend void PrintTo(const BodyCapCase& c, std::ostream* os) { *os << c.label; }
};
class HostileDiskBodyCap : public ::testing::TestWithParam<BodyCapCase> {};

TEST_P(HostileDiskBodyCap, EndlessBodyStopsAtTheReserveWithTheDiskFullText) {
  FakeAppHandle app;
  SmallDisk disk(app.root() / "data", "4m");
  REQUIRE_SMALL_DISK(disk);
  std::atomic<std::uint64_t> sent{0};
  const long long announced = GetParam().announced;
  LoopbackHttpServer server([&](const std::string&, HttpConnection& c) {
    if (!c.head(200, "OK", announced)) return;
    const std::string chunk(64 * 1024, 'z');
    // Far more than the disk holds; the client gives up long before.
    for (int i = 0; i < 4096 && c.send(chunk); ++i) sent += chunk.size();
  });
  ap::detail::DownloadOptions options;
  options.free_space_reserve = 2 * 1024 * 1024;

  auto r = ap::detail::download_audio_pack_with(app, server.url("/orvela-audios.zip"), options);
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), std::string("Error escribiendo descarga en disco") + kNoSpace);
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip.part"));
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip"));
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  EXPECT_GE(disk.free_bytes(), 3u * 1024 * 1024) << "the space is given back";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDiskBodyCap,
                         ::testing::Values(BodyCapCase{"no_length", -1},
                                           BodyCapCase{"claims_one_tib", 1LL << 40}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
