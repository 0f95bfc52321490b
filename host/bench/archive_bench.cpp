// Writing an export of the own songs: 1,000 song files (deflated) and 20 recordings of 5 MB
// (stored) with our ZIP writer, against libzip writing the same files the same way.
// Run: host/build/bench/archive_bench

#include <random>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "archive/zip_writer.hpp"
#include "base/handle.hpp"
#include "bench_support.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kSongs = 1000;
constexpr int kRecordings = 20;
constexpr std::size_t kRecordingBytes = std::size_t{5} << 20;

struct Export {
  orvela::test::TempDir dir;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, fs::path>> recordings;

  Export() {
    for (int i = 0; i < kSongs; ++i) {
      std::string song = "<song><title>Canto " + std::to_string(i) + "</title><lyrics>";
      for (int l = 0; l < 16; ++l) song += "<line>Línea " + std::to_string(l) + " del canto, alabad al Señor</line>";
      texts.emplace_back("Canto " + std::to_string(i) + ".xml", song + "</lyrics></song>");
    }
    std::mt19937 gen(7);
    for (int i = 0; i < kRecordings; ++i) {
      std::string bytes(kRecordingBytes, '\0');
      for (char& c : bytes) c = static_cast<char>(gen());
      const fs::path path = dir.path() / ("grabacion-" + std::to_string(i) + ".ogg");
      orvela::test::write_file(path, bytes);
      recordings.emplace_back("Canto " + std::to_string(i) + ".ogg", path);
    }
  }
  fs::path target() const { return dir.path() / "cantos.zip"; }
};

const Export& files() {
  static const Export e;
  return e;
}

void BM_ExportOurWriter(benchmark::State& state) {
  const Export& e = files();
  for (auto _ : state) {
    const orvela::Fd out(::open(e.target().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    orvela::archive::ZipWriter zip(out.get());
    bool ok = true;
    for (const auto& [name, text] : e.texts) ok = ok && zip.add(name, text, true).has_value();
    for (const auto& [name, path] : e.recordings) {
      const orvela::Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      struct stat st {};
      ok = ok && ::fstat(in.get(), &st) == 0 &&
           zip.add_file(name, in.get(), static_cast<std::uint64_t>(st.st_size)).has_value();
    }
    if (!ok || !zip.finish()) state.SkipWithError("our writer failed");
  }
}

void BM_ExportLibzip(benchmark::State& state) {
  const Export& e = files();
  for (auto _ : state) {
    int error = 0;
    zip_t* za = zip_open(e.target().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : e.texts) {
      zip_file_add(za, name.c_str(), zip_source_buffer(za, text.data(), text.size(), 0), ZIP_FL_ENC_UTF_8);
    }
    for (const auto& [name, path] : e.recordings) {
      const zip_int64_t index =
          zip_file_add(za, name.c_str(), zip_source_file(za, path.c_str(), 0, -1), ZIP_FL_ENC_UTF_8);
      zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(za) != 0) state.SkipWithError("libzip failed");
  }
}

BENCHMARK(BM_ExportOurWriter)->Apply([](auto* b) { orvela::bench::single_runs(b, 15, benchmark::kMillisecond); });
BENCHMARK(BM_ExportLibzip)->Apply([](auto* b) { orvela::bench::single_runs(b, 15, benchmark::kMillisecond); });

}  // namespace

BENCHMARK_MAIN();
