// Song library benchmarks: saving an import of 1,000 songs as the page sends them (the JSON of
// save_songs read and checked, then one transaction into a fresh library) against reading and
// checking the same JSON with nothing stored.
// Run: host/build/bench/songs_bench

#include <memory>

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "songs/store.hpp"
#include "support/files.hpp"

namespace s = orvela::songs;
using nlohmann::json;

namespace {

constexpr int kSongs = 1000;

// 1,000 songs of four parts of four lines, as a ChordPro import gives them.
const std::string& import_json() {
  static const std::string text = [] {
    json songs = json::array();
    for (int i = 0; i < kSongs; ++i) {
      json parts = json::array();
      for (const char* name : {"v1", "c", "v2", "v3"}) {
        json lines = json::array();
        for (int l = 0; l < 4; ++l)
          lines.push_back("Línea " + std::to_string(l) + " del canto " + std::to_string(i) + ", alabad al Señor");
        parts.push_back({{"name", name}, {"lines", lines}});
      }
      songs.push_back({{"id", "bench-" + std::to_string(i)},
                       {"title", "Canto " + std::to_string(i)},
                       {"author", ""},
                       {"copyright", ""},
                       {"parts", parts},
                       {"order", {"v1", "c", "v2", "c", "v3", "c"}},
                       {"timings", nullptr},
                       {"recording", nullptr},
                       {"createdAt", "2024-06-03T10:00:00.000Z"}});
    }
    return json{{"songs", songs}}.dump();
  }();
  return text;
}

std::vector<s::IncomingSong> read_all() {
  const auto args = json::parse(import_json());
  std::vector<s::IncomingSong> out;
  for (const auto& value : args["songs"]) out.push_back(*s::read_song(value));
  return out;
}

void BM_SaveThousandSongs(benchmark::State& state) {
  // Removed after the runs: only opening is left out of the timing, cleaning up is not in it.
  std::vector<std::unique_ptr<orvela::test::TempDir>> dirs;
  for (auto _ : state) {
    state.PauseTiming();
    dirs.push_back(std::make_unique<orvela::test::TempDir>());
    auto store = s::SongStore::open(dirs.back()->path() / "cantos");
    state.ResumeTiming();
    auto saved = store->save(read_all());
    if (!saved || saved->saved.size() != kSongs) state.SkipWithError("save failed");
  }
}

void BM_ReadThousandSongs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_all());
}

BENCHMARK(BM_SaveThousandSongs)->Apply([](auto* b) { orvela::bench::single_runs(b, 15, benchmark::kMillisecond); });
BENCHMARK(BM_ReadThousandSongs)->Apply([](auto* b) { orvela::bench::single_runs(b, 15, benchmark::kMillisecond); });

}  // namespace

BENCHMARK_MAIN();
