// Serving embedded UI files: resolve + decompress + content type, as the app scheme does per
// request. Reference: reading the same bytes back from a file already in the page cache, which is
// what serving the UI from a folder on disk would cost at best.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "startup/embedded.hpp"
#include "assets/resolve.hpp"
#include "bench_support.hpp"

namespace {

namespace fs = std::filesystem;

void serve(benchmark::State& state, const char* url) {
  const auto& store = orvela::embedded_asset_store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = orvela::assets::serve_asset(store, url);
    bytes = answer.bytes().size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

// The served body of `url`, written once to a temporary file that is removed at exit.
const fs::path& body_file(const char* url) {
  struct Files {
    std::map<std::string, fs::path> paths;
    ~Files() {
      std::error_code ec;
      for (auto& [_, p] : paths) fs::remove(p, ec);
    }
  };
  static Files files;
  auto [it, added] = files.paths.try_emplace(url);
  if (added) {
    std::string templ = (fs::temp_directory_path() / "orvela-asset-XXXXXX").string();
    const int fd = mkstemp(templ.data());
    const auto answer = orvela::assets::serve_asset(orvela::embedded_asset_store(), url);
    const auto body = answer.bytes();
    if (fd < 0 || write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) std::abort();
    close(fd);
    it->second = templ;
  }
  return it->second;
}

void read_from_disk(benchmark::State& state, const char* url) {
  const fs::path& path = body_file(url);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string body(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    bytes = static_cast<std::size_t>(pread(fd, body.data(), body.size(), 0));
    close(fd);
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

}  // namespace

using orvela::bench::single_runs;

BENCHMARK_CAPTURE(serve, hymn_page, "app://localhost/online/12")->Apply([](auto* b) { single_runs(b, 300, benchmark::kMicrosecond); });
BENCHMARK_CAPTURE(read_from_disk, hymn_page, "app://localhost/online/12")->Apply([](auto* b) { single_runs(b, 300, benchmark::kMicrosecond); });
BENCHMARK_CAPTURE(serve, catalogue, "app://localhost/data/himnos.json")->Apply([](auto* b) { single_runs(b, 100, benchmark::kMicrosecond); });
BENCHMARK_CAPTURE(read_from_disk, catalogue, "app://localhost/data/himnos.json")->Apply([](auto* b) { single_runs(b, 100, benchmark::kMicrosecond); });

BENCHMARK_MAIN();
