// Extraction killed at random moments: a child process extracts, the test SIGKILLs it after a
// random delay. Afterwards every file under a final track name is whole (the archive entry's
// bytes, or the older track it replaces), only ".tmp" files may be partial, and a second run
// finishes the job. ORVELA_INTERRUPT_ROUNDS sets the number of rounds (the soak runs 50);
// ORVELA_SEED replays a failing sequence.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "audio_pack/audio_pack.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {


unsigned env_number(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

struct Pack {
  fs::path zip;
  std::map<std::string, std::string> tracks;  // "cantado/001.mp3" -> bytes
};

// 45 tracks of 40-120 KB of noise (so deflate cannot shrink them to nothing), every third one
// stored, plus entries that are not tracks between them.
Pack make_pack(const fs::path& zip, std::mt19937& rng) {
  Pack pack{zip, {}};
  ZipWriter w(zip);
  for (int i = 1; i <= 45; ++i) {
    std::string bytes(40 * 1024 + rng() % (80 * 1024), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 23);  // some redundancy, still large
    char name[32];
    std::snprintf(name, sizeof name, "%03d.mp3", i);
    const std::string rel = std::string(kRenditions[i % 3]) + "/" + name;
    w.add("orvela-audios/" + rel, bytes, i % 3 != 0);
    if (i % 10 == 0) {
      w.add("orvela-audios/" + std::string(kRenditions[i % 3]) + "/notas" + std::to_string(i) + ".txt",
            "x");
    }
    pack.tracks[rel] = std::move(bytes);
  }
  w.close();
  return pack;
}

// Older tracks that the pack replaces, so a torn replacement would show as a mix of both.
std::map<std::string, std::string> plant_old_tracks(const fs::path& library, const Pack& pack) {
  std::map<std::string, std::string> old;
  int n = 0;
  for (const auto& [rel, bytes] : pack.tracks) {
    if (n++ % 4 != 0) continue;
    old[rel] = "old version of " + rel + std::string(bytes.size() / 2, 'o');
    write_file(library / rel, old[rel]);
  }
  return old;
}

// Checks the library after a kill; returns the number of ".tmp" files left.
int expect_only_whole_tracks(const fs::path& library, const Pack& pack,
                             const std::map<std::string, std::string>& old) {
  int temporaries = 0;
  for (const auto& p : tree(library)) {
    const fs::path full = library / p;
    const auto st = fs::symlink_status(full);
    if (fs::is_directory(st)) {
      EXPECT_TRUE(p == "cantado" || p == "instrumental" || p == "acapella") << p;
      continue;
    }
    EXPECT_TRUE(fs::is_regular_file(st)) << p;
    if (p.find('/') == std::string::npos) {
      EXPECT_TRUE(p.ends_with(".tmp")) << "only temporary files may sit beside the folders: " << p;
      ++temporaries;
      continue;
    }
    const std::string bytes = read_file(full);
    const auto fresh = pack.tracks.find(p);
    const auto older = old.find(p);
    const bool whole = (fresh != pack.tracks.end() && bytes == fresh->second) ||
                       (older != old.end() && bytes == older->second);
    EXPECT_TRUE(whole) << p << " is not a whole track (" << bytes.size() << " bytes)";
  }
  return temporaries;
}

// Runs the extraction in a child and kills it after `delay`. True when the kill landed
// before the child finished on its own.
bool extract_and_kill(FakeAppHandle& app, const fs::path& zip, std::chrono::microseconds delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto r = ap::extract_zip_into_dir(app, zip, app.library());
    ::_exit(r ? 0 : 1);
  }
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return false;
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the uninterrupted extraction failed";
  }
  return WIFSIGNALED(status);
}

TEST(HostileInterrupt, KilledExtractionsLeaveOnlyWholeTracksAndTemporaries) {
  const unsigned rounds = env_number("ORVELA_INTERRUPT_ROUNDS", 5);
  const unsigned seed = env_number("ORVELA_SEED", std::random_device{}());
  std::cout << "interruption rounds: " << rounds << ", ORVELA_SEED=" << seed << '\n';
  std::mt19937 rng(seed);

  FakeAppHandle scratch;
  const Pack pack = make_pack(scratch.root() / "archives" / "orvela-audios.zip", rng);

  // How long a whole extraction takes here, with the archive in the page cache (the faster of
  // two runs); kills land anywhere from before its start to its end.
  std::chrono::microseconds whole_run = std::chrono::hours(1);
  for (int run = 0; run < 2; ++run) {
    const auto started = Clock::now();
    ASSERT_TRUE(ap::extract_zip_into_dir(scratch, pack.zip, scratch.library()));
    whole_run = std::min(whole_run, std::chrono::duration_cast<std::chrono::microseconds>(
                                        Clock::now() - started));
  }
  std::uniform_int_distribution<long> pick(0, whole_run.count());

  // One track under a name of its own: it reuses none of the killed runs' temporary names.
  const fs::path other_pack = write_zip(scratch.root() / "archives" / "other.zip", {{"otro/acapella/999.mp3", "otro"}});

  unsigned interrupted = 0;
  int temporaries_seen = 0;
  for (unsigned round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
    FakeAppHandle app;
    write_file(app.root() / "victim" / "keep.mp3", "precious");
    const auto old = plant_old_tracks(app.library(), pack);

    if (extract_and_kill(app, pack.zip, std::chrono::microseconds(pick(rng)))) ++interrupted;
    temporaries_seen += expect_only_whole_tracks(app.library(), pack, old);
    EXPECT_EQ(read_file(app.root() / "victim" / "keep.mp3"), "precious");
    auto status = ap::get_audio_status(app);
    ASSERT_TRUE(status) << status.error();

    // The next run, of another archive, clears the leftovers; then the pack completes the library.
    auto other = ap::extract_zip_into_dir(app, other_pack, app.library());
    ASSERT_TRUE(other) << other.error();
    for (const auto& p : tree(app.library())) {
      EXPECT_FALSE(p.ends_with(".tmp")) << "a killed run's temporary file outlived the next run: " << p;
    }
    auto again = ap::extract_zip_into_dir(app, pack.zip, app.library());
    ASSERT_TRUE(again) << again.error();
    for (const auto& [rel, bytes] : pack.tracks) {
      EXPECT_EQ(read_file(app.library() / rel), bytes) << rel;
    }
    for (const auto& p : tree(app.library())) {
      EXPECT_FALSE(p.ends_with(".tmp")) << "a completed run leaves no temporary file: " << p;
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << "killed mid-extraction: " << interrupted << " of " << rounds
            << ", temporary files left by kills: " << temporaries_seen << '\n';
  RecordProperty("interrupted", static_cast<int>(interrupted));
  if (rounds >= 3) {
    EXPECT_GE(interrupted, 1u) << "no kill landed inside an extraction";
  }
}

}  // namespace
