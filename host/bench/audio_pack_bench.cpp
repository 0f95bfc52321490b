// Audio pack benchmarks.
//
//  - BM_StatusFullLibrary: get_audio_status over a ready library of 1,839 tracks (it runs on
//    the main thread, so it should stay well under 5 ms); BM_ListLibrary is the reference, the
//    standard library's recursive walk adding up the same files' sizes.
//  - BM_InstallPack / BM_UnzipAndSync: installing a generated pack of 1,839 stored tracks of
//    about 2 MB (3.7 GB) against `unzip -o` of the same archive followed by `sync`, into the same
//    file system. Both run once per repetition; set ORVELA_BENCH_PACK_DIR to choose the disk
//    and keep the archive for later runs (default: a temporary folder removed at the end), and
//    ORVELA_BENCH_TRACK_BYTES to shrink the tracks.
//  - BM_FetchLoopback / BM_CurlLoopback: the transfer part of download_audio_pack (body streamed
//    into the ".part" file, progress events) against `curl -o` of the same 512 MiB body from the
//    same loopback server.
//
// Each case is timed once per repetition, so medians and percentiles come from the repetitions;
// --benchmark_enable_random_interleaving=true alternates a figure and its reference.
// Run: host/build/bench/audio_pack_bench --benchmark_filter='Status|List'
//      ORVELA_BENCH_TRACK_BYTES=280000 host/build/bench/audio_pack_bench --benchmark_filter='Install|Unzip'

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <random>

#include "audio_pack/audio_pack.hpp"
#include "audio_pack/detail.hpp"
#include "bench_support.hpp"
#include "support/archives.hpp"
#include "support/fake_app.hpp"
#include "support/loopback_http.hpp"

namespace ap = orvela::audio_pack;
namespace fs = std::filesystem;
using orvela::test::FakeAppHandle;

namespace {

constexpr int kTracksPerRendition = 613;

using orvela::bench::single_runs;

// One library shared by the status case and its reference; removed at exit.
FakeAppHandle& full_library() {
  static FakeAppHandle app;
  static const bool made = (orvela::test::make_library(app.library(), kTracksPerRendition, 4096), true);
  (void)made;
  return app;
}

void BM_StatusFullLibrary(benchmark::State& state) {
  FakeAppHandle& app = full_library();
  for (auto _ : state) {
    auto status = ap::get_audio_status(app);
    if (!status || status->total_count != 3 * kTracksPerRendition) {
      state.SkipWithError("unexpected status");
      break;
    }
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_StatusFullLibrary)->Apply([](auto* b) { single_runs(b, 60, benchmark::kMillisecond); });

void BM_ListLibrary(benchmark::State& state) {
  const fs::path root = full_library().library();
  for (auto _ : state) {
    std::uintmax_t files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      bytes += entry.file_size();
    }
    if (files != 3 * kTracksPerRendition) {
      state.SkipWithError("unexpected listing");
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ListLibrary)->Apply([](auto* b) { single_runs(b, 60, benchmark::kMillisecond); });

// A partial primary library also scans the two alternative candidates.
void BM_StatusPartialWithCandidates(benchmark::State& state) {
  FakeAppHandle app;
  app.use_separate_local_dir();
  orvela::test::make_library(app.library(), 500, 4096);
  orvela::test::make_library(app.local() / "orvela", 500, 4096);
  orvela::test::make_library(app.resource() / "orvela", 500, 4096);
  for (auto _ : state) benchmark::DoNotOptimize(ap::get_audio_status(app));
}
BENCHMARK(BM_StatusPartialWithCandidates)->Unit(benchmark::kMillisecond);

// The generated archive is kept for the next run only in a folder the caller chose; the
// default folder is removed when the benchmark ends (the archive takes 3.7 GB).
struct DefaultRootCleanup {
  fs::path root;
  ~DefaultRootCleanup() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

fs::path bench_root() {
  if (const char* dir = std::getenv("ORVELA_BENCH_PACK_DIR")) return fs::path(dir);
  static DefaultRootCleanup cleanup{fs::temp_directory_path() / "orvela-pack-bench"};
  return cleanup.root;
}

std::size_t track_bytes() {
  const char* bytes = std::getenv("ORVELA_BENCH_TRACK_BYTES");
  return bytes ? std::strtoull(bytes, nullptr, 10) : 2'000'000;
}

// Builds the archive once: every track is a different window of one random file, stored.
const fs::path& pack_archive() {
  static const fs::path archive = [] {
    const fs::path root = bench_root();
    fs::create_directories(root);
    const fs::path zip = root / "orvela-audios.zip";
    const std::size_t size = track_bytes();
    if (int error = 0; zip_t* existing = zip_open(zip.c_str(), ZIP_RDONLY, &error)) {
      zip_stat_t st;
      const bool reuse = zip_get_num_entries(existing, 0) == 3 * kTracksPerRendition &&
                         zip_stat_index(existing, 0, 0, &st) == 0 && st.size == size;
      zip_discard(existing);
      if (reuse) return zip;
    }
    const fs::path noise = root / "noise.bin";
    {
      std::mt19937_64 rng(7);
      std::string bytes(size + 3 * kTracksPerRendition * 64, '\0');
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const auto v = rng();
        std::memcpy(&bytes[i], &v, 8);
      }
      orvela::test::write_file(noise, bytes);
    }
    int error = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    int n = 0;
    for (const char* rendition : {"cantado", "instrumental", "acapella"}) {
      for (int i = 1; i <= kTracksPerRendition; ++i, ++n) {
        char name[96];
        std::snprintf(name, sizeof name, "orvela-audios/%s/%03d - Himno.mp3", rendition, i);
        zip_source_t* src = zip_source_file(za, noise.c_str(), static_cast<zip_uint64_t>(n) * 64,
                                            static_cast<zip_int64_t>(size));
        const zip_int64_t index = zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
      }
    }
    if (zip_close(za) != 0) std::abort();
    fs::remove(noise);
    return zip;
  }();
  return archive;
}

void drop_output(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::system("sync");
}

void BM_InstallPack(benchmark::State& state) {
  const fs::path& zip = pack_archive();
  const fs::path out = bench_root() / "installed";
  FakeAppHandle app;
  for (auto _ : state) {
    state.PauseTiming();
    drop_output(out);
    state.ResumeTiming();
    auto result = ap::extract_zip_into_dir(app, zip, out);
    if (!result) {
      state.SkipWithError(ap::text_of(result.error()).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(zip)));
  drop_output(out);
}
BENCHMARK(BM_InstallPack)->Apply([](auto* b) { single_runs(b, 3, benchmark::kSecond); });

void BM_UnzipAndSync(benchmark::State& state) {
  const fs::path& zip = pack_archive();
  const fs::path out = bench_root() / "unzipped";
  const std::string command = "unzip -o -q '" + zip.string() + "' -d '" + out.string() + "' && sync";
  for (auto _ : state) {
    state.PauseTiming();
    drop_output(out);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("unzip failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(zip)));
  drop_output(out);
}
BENCHMARK(BM_UnzipAndSync)->Apply([](auto* b) { single_runs(b, 3, benchmark::kSecond); });

constexpr std::size_t kDownloadBytes = std::size_t{512} << 20;

orvela::test::LoopbackHttpServer& download_server() {
  static auto* server = [] {
    auto* body = new std::string(kDownloadBytes, '\0');
    std::mt19937_64 rng(11);
    for (std::size_t i = 0; i + 8 <= body->size(); i += 8) {
      const auto v = rng();
      std::memcpy(&(*body)[i], &v, 8);
    }
    return new orvela::test::LoopbackHttpServer(
        [body](const std::string&, orvela::test::HttpConnection& c) {
          if (!c.head(200, "OK", static_cast<long long>(body->size()))) return;
          for (std::size_t at = 0; at < body->size(); at += 1 << 20) {
            if (!c.send(std::string_view(*body).substr(at, 1 << 20))) return;
          }
        });
  }();
  return *server;
}

// Times `fetch`, which writes the served pack to `out`, run after run; the file is removed
// between runs, untimed. The host's fetch and its curl reference go through this same loop.
template <class Fetch>
void time_fetches(benchmark::State& state, const fs::path& out, const char* failure, Fetch fetch) {
  for (auto _ : state) {
    if (!fetch() || fs::file_size(out) != kDownloadBytes) {
      state.SkipWithError(failure);
      break;
    }
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadBytes));
}

void BM_FetchLoopback(benchmark::State& state) {
  auto& server = download_server();
  FakeAppHandle app;
  const fs::path part = app.root() / "orvela-audios.zip.part";
  const std::string url = server.url("/orvela-audios.zip");
  time_fetches(state, part, "fetch failed", [&] {
    return ap::detail::fetch_to_file(app, url, ap::detail::UrlKind::loopback_http, part, {}).has_value();
  });
}
BENCHMARK(BM_FetchLoopback)->Apply([](auto* b) { single_runs(b, 5, benchmark::kMillisecond); });

void BM_CurlLoopback(benchmark::State& state) {
  auto& server = download_server();
  orvela::test::TempDir dir;
  const fs::path out = dir.path() / "orvela-audios.zip";
  const std::string command =
      "curl -s -o '" + out.string() + "' '" + server.url("/orvela-audios.zip") + "'";
  time_fetches(state, out, "curl failed", [&] { return std::system(command.c_str()) == 0; });
}
BENCHMARK(BM_CurlLoopback)->Apply([](auto* b) { single_runs(b, 5, benchmark::kMillisecond); });

}  // namespace

BENCHMARK_MAIN();
