// Serving embedded UI files: resolve + decompress + content type, as the app scheme does per request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app/embedded/embedded.hpp"
#include "assets/resolve.hpp"

namespace {

double percentile(const std::vector<double>& v, double p) {
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

void serve(benchmark::State& state, const char* url) {
  const auto& store = orvela::embedded_asset_store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = orvela::assets::serve_asset(store, url);
    bytes = answer.body.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(serve, hymn_page, "app://localhost/online/12")
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.50); })
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(serve, catalogue, "app://localhost/data/himnos.json")
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.50); })
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
