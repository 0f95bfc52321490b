#pragma once
// Shared by the benchmarks: every case is timed once per repetition (wall clock), so the median
// and the 95th percentile come from the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvela::bench {

inline double percentile(const std::vector<double>& v, double p) {
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

inline void single_runs(benchmark::internal::Benchmark* b, int repetitions, benchmark::TimeUnit unit) {
  b->Iterations(1)
      ->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); })
      ->UseRealTime()
      ->Unit(unit);
}

}  // namespace orvela::bench
