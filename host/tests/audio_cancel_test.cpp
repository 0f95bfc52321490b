// Long tasks that must end: a download whose server goes silent (before the head, in the middle
// of the body) gives up after the stall limit, and a download or an import can be cancelled at
// any stage. Either way the call answers, no working file and no partial track stay behind, the
// busy flag is free and the next task runs to its end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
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
using namespace std::chrono_literals;

namespace {

constexpr const char* kCancelled = "Operación cancelada.";

// An application handle that runs `hook` on every event it records (from the task's thread).
class HookedApp : public FakeAppHandle {
 public:
  std::function<void(const nlohmann::ordered_json&)> hook;
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    auto r = FakeAppHandle::emit(event, payload);
    if (hook) hook(payload);
    return r;
  }
};

// Runs `fn` on its own thread and gives its answer, failing the test when none comes in time.
template <class F>
auto answered_within(std::chrono::seconds limit, F fn) -> decltype(fn()) {
  auto result = std::async(std::launch::async, std::move(fn));
  if (result.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within " << limit.count() << " s";
  }
  return result.get();
}

// No working file in the data folder, no temporary file in the library, every track whole.
void expect_clean(const FakeAppHandle& app, const std::string& whole_track) {
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip.part"));
  EXPECT_FALSE(fs::exists(app.data() / "orvela-audios.zip"));
  for (const auto& p : tree(app.library())) {
    const auto full = app.library() / p;
    if (fs::is_directory(full)) continue;
    EXPECT_NE(p.find('/'), std::string::npos) << "left behind: " << p;
    EXPECT_EQ(fs::file_size(full), whole_track.size()) << p << " is partial";
  }
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load()) << "the busy flag must be free";
  EXPECT_TRUE(app.events_of_stage("done").empty());
}

// ---- a silent server ----

enum class Silence { before_head, after_head, mid_body };
struct StallCase {
  const char* label;
  Silence silence;
  friend void PrintTo(const StallCase& c, std::ostream* os) { *os << c.label; }
};

class SilentServer : public ::testing::TestWithParam<StallCase> {
 protected:
  void SetUp() override {
    pack_ = pack_bytes(2, 64 * 1024);
    server_ = std::make_unique<LoopbackHttpServer>([this](const std::string&, HttpConnection& c) {
      const Silence s = GetParam().silence;
      if (s != Silence::before_head && !c.head(200, "OK", static_cast<long long>(pack_.size()))) return;
      if (s == Silence::mid_body && !c.send(std::string_view(pack_).substr(0, pack_.size() / 2))) return;
      // Holds the connection open without a byte until the test ends.
      for (int i = 0; i < 1000 && !released_; ++i) std::this_thread::sleep_for(20ms);
    });
  }
  void TearDown() override {
    released_ = true;
    server_.reset();
  }
  std::string url() const { return server_->url("/orvela-audios.zip"); }

  std::string pack_;
  std::atomic<bool> released_{false};
  std::unique_ptr<LoopbackHttpServer> server_;
};

TEST_P(SilentServer, GivesUpAfterTheStallLimit) {
  FakeAppHandle app;
  ap::detail::DownloadOptions options;
  options.stall_limit = 400ms;
  const auto started = std::chrono::steady_clock::now();
  auto r = answered_within(20s, [&] { return ap::detail::download_audio_pack_with(app, url(), options); });
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "Descarga interrumpida: el servidor no envio datos en 400 ms");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
  expect_clean(app, "");
}

TEST_P(SilentServer, CancelEndsTheDownloadAndTheNextImportWorks) {
  FakeAppHandle app;
  auto running = std::async(std::launch::async, [&] { return ap::download_audio_pack(app, url()); });
  // Wait for the request to reach the server, and for the first half of the body when sent.
  for (int i = 0; i < 500 && server_->requests() == 0; ++i) std::this_thread::sleep_for(10ms);
  if (GetParam().silence == Silence::mid_body) {
    std::error_code ec;
    for (int i = 0; i < 500 && fs::file_size(app.data() / "orvela-audios.zip.part", ec) == 0; ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  ap::cancel_audio_task();
  ASSERT_EQ(running.wait_for(5s), std::future_status::ready) << "the cancel must end the download";
  auto r = running.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), kCancelled);
  expect_clean(app, "");

  const fs::path zip = app.root() / "archives" / "orvela-audios.zip";
  write_file(zip, pack_);
  auto next = ap::import_audio_zip(app, zip.string());
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->cantado_count, 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, SilentServer,
                         ::testing::Values(StallCase{"before_head", Silence::before_head},
                                           StallCase{"after_head", Silence::after_head},
                                           StallCase{"mid_body", Silence::mid_body}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StallLimit, ReasonNamesTheLimit) {
  EXPECT_EQ(ap::detail::stall_reason(ap::detail::kStallLimit), "el servidor no envio datos en 60 s");
  EXPECT_EQ(ap::detail::stall_reason(1500ms), "el servidor no envio datos en 1500 ms");
}

// A server that sends slowly but never stops for as long as the limit is not given up on.
TEST(StallLimit, SlowButSteadyBodyCompletes) {
  const std::string pack = pack_bytes(2, 64 * 1024);
  LoopbackHttpServer server([&](const std::string&, HttpConnection& c) {
    if (!c.head(200, "OK", static_cast<long long>(pack.size()))) return;
    const std::size_t step = pack.size() / 8 + 1;
    for (std::size_t at = 0; at < pack.size(); at += step) {
      std::this_thread::sleep_for(150ms);
      if (!c.send(std::string_view(pack).substr(at, step))) return;
    }
  });
  FakeAppHandle app;
  ap::detail::DownloadOptions options;
  options.stall_limit = 600ms;
  auto r = ap::detail::download_audio_pack_with(app, server.url("/p.zip"), options);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cantado_count, 2u);
}

// ---- cancelling at each stage of a task ----

struct StageCase {
  const char* label;
  bool download;  // else an import
  friend void PrintTo(const StageCase& c, std::ostream* os) { *os << c.label; }
};
class CancelWhileExtracting : public ::testing::TestWithParam<StageCase> {};

// The cancel arrives as the extraction starts: nothing is installed, no temporary file or
// archive stays, and the same task run again installs everything.
TEST_P(CancelWhileExtracting, StopsAndLeavesNoWorkingFile) {
  const std::string pack = pack_bytes(6, 32 * 1024);
  LoopbackHttpServer server([&](const std::string&, HttpConnection& c) {
    if (c.head(200, "OK", static_cast<long long>(pack.size()))) c.send(pack);
  });
  HookedApp app;
  const fs::path zip = app.root() / "archives" / "orvela-audios.zip";
  write_file(zip, pack);
  app.hook = [](const nlohmann::ordered_json& p) {
    if (p.value("stage", "") == "extracting") ap::cancel_audio_task();
  };
  auto run = [&] {
    return GetParam().download ? ap::download_audio_pack(app, server.url("/p.zip"))
                               : ap::import_audio_zip(app, zip.string());
  };
  auto r = answered_within(20s, run);
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), kCancelled);
  expect_clean(app, "");
  EXPECT_TRUE(tree(app.library() / "cantado").empty());
  EXPECT_TRUE(fs::exists(zip)) << "an imported archive is never removed";

  app.hook = nullptr;
  auto again = answered_within(20s, run);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->cantado_count, 6u);
}

INSTANTIATE_TEST_SUITE_P(Table, CancelWhileExtracting,
                         ::testing::Values(StageCase{"import", false}, StageCase{"download", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A cancel with nothing running is forgotten; one made during a task ends with that task.
TEST(Cancel, ReachesOnlyTheTaskThatWasRunning) {
  FakeAppHandle app;
  const fs::path zip = app.root() / "archives" / "orvela-audios.zip";
  write_file(zip, pack_bytes(2, 1024));
  ap::cancel_audio_task();
  EXPECT_FALSE(ap::audio_task_cancelled());
  auto first = ap::import_audio_zip(app, zip.string());
  ASSERT_TRUE(first) << first.error();

  {
    auto held = ap::BusyGuard::acquire();
    ASSERT_TRUE(held);
    ap::cancel_audio_task();
    EXPECT_TRUE(ap::audio_task_cancelled());
    auto refused = ap::import_audio_zip(app, zip.string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(error_text(refused), kBusy) << "a cancel never frees the flag of a task that still runs";
  }
  EXPECT_FALSE(ap::audio_task_cancelled());
  auto second = ap::import_audio_zip(app, zip.string());
  ASSERT_TRUE(second) << second.error();
}

}  // namespace
