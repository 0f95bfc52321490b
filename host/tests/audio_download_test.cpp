// Downloading the pack against real servers on 127.0.0.1 started by the tests: address rules,
// HTTP failures, interrupted transfers, progress, what is left on disk, redirects and TLS.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <ostream>
#include <regex>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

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

// Bytes short of the whole archive in the body cut inside the archive's end record (22 bytes).
constexpr std::size_t kCutFromEnd = 10;

// Serves `body` in `pieces` parts with a pause between them.
void serve_slowly(HttpConnection& c, const std::string& body, bool announce_length, int pieces,
                  std::chrono::milliseconds pause) {
  if (!c.head(200, "OK", announce_length ? static_cast<long long>(body.size()) : -1)) return;
  const std::size_t step = body.size() / pieces + 1;
  for (std::size_t at = 0; at < body.size(); at += step) {
    if (!c.send(std::string_view(body).substr(at, step))) return;
    std::this_thread::sleep_for(pause);
  }
}

class Download : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pack_ = new std::string(pack_bytes(3, 300 * 1024)); }
  static void TearDownTestSuite() { delete pack_; }

  void SetUp() override {
    server_ =
        std::make_unique<LoopbackHttpServer>([this](const std::string& path, HttpConnection& c) { handle(path, c); });
  }

  void handle(const std::string& path, HttpConnection& c) {
    const std::string& pack = *pack_;
    if (path == "/pack.zip") {
      c.head(200, "OK", static_cast<long long>(pack.size()));
      c.send(pack);
    } else if (path == "/slow.zip") {
      serve_slowly(c, pack, true, 20, 40ms);
    } else if (path == "/nolength.zip") {
      serve_slowly(c, pack, false, 20, 40ms);
    } else if (path == "/missing") {
      c.head(404, "Not Found", 9);
      c.send("not here\n");
    } else if (path == "/odd-status") {
      c.head(599, "Whatever", 0);
    } else if (path == "/drop") {
      c.head(200, "OK", static_cast<long long>(pack.size()));
      c.send(std::string_view(pack).substr(0, pack.size() / 3));
    } else if (path == "/cut-nolength.zip") {
      // Without a length the end of the body is the end of the connection.
      c.head(200, "OK", -1);
      c.send(std::string_view(pack).substr(0, pack.size() / 2));
    } else if (path == "/cut-before-body") {
      c.head(200, "OK", static_cast<long long>(pack.size()));
    } else if (path == "/cut-in-end-record.zip") {
      // Only the record that ends the archive is missing its last bytes.
      c.head(200, "OK", -1);
      c.send(std::string_view(pack).substr(0, pack.size() - kCutFromEnd));
    } else if (path == "/not-a-zip") {
      c.head(200, "OK", -1);
      c.send("<html>Mantenimiento</html>");
    } else if (path == "/loop") {
      c.head(302, "Found", 0, "Location: /loop\r\n");
    } else if (path == "/hop") {
      c.head(302, "Found", 0, "Location: /pack.zip\r\n");
    } else if (path == "/notracks.zip") {
      const auto zip = zip_bytes({{"docs/readme.txt", "hola"}});
      c.head(200, "OK", static_cast<long long>(zip.size()));
      c.send(zip);
    } else if (path == "/empty") {
      c.head(200, "OK", 0);
    } else if (path == "/stall.zip") {
      c.head(200, "OK", static_cast<long long>(pack.size()));
      c.send(std::string_view(pack).substr(0, pack.size() / 2));
      {
        std::unique_lock lock(stall_mutex_);
        stalled_ = true;
        stall_cv_.notify_all();
        stall_cv_.wait_for(lock, 20s, [this] { return released_; });
      }
      c.send(std::string_view(pack).substr(pack.size() / 2));
    } else {
      c.head(404, "Not Found", 0);
    }
  }

  fs::path part() const { return app_.data() / "orvela-audios.zip.part"; }
  fs::path complete() const { return app_.data() / "orvela-audios.zip"; }

  static std::string* pack_;
  FakeAppHandle app_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::mutex stall_mutex_;
  std::condition_variable stall_cv_;
  bool stalled_ = false;
  bool released_ = false;
};
std::string* Download::pack_ = nullptr;

}  // namespace

// ---- address rules ----

struct UrlCase {
  const char* url;
  ap::detail::UrlKind kind;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }
};
class DownloadUrl : public ::testing::TestWithParam<UrlCase> {};
TEST_P(DownloadUrl, OnlyHttpsOrThisComputer) {
  EXPECT_EQ(ap::detail::classify_download_url(GetParam().url), GetParam().kind) << GetParam().url;
}
using K = ap::detail::UrlKind;
INSTANTIATE_TEST_SUITE_P(Table, DownloadUrl,
                         ::testing::Values(UrlCase{"https://releases.orvela.example/orvela-audios.zip", K::https},
                                           UrlCase{"http://127.0.0.1", K::loopback_http},
                                           UrlCase{"http://127.0.0.1:8080/pack.zip", K::loopback_http},
                                           UrlCase{"http://localhost/pack.zip", K::loopback_http},
                                           UrlCase{"http://localhost:9", K::loopback_http},
                                           UrlCase{"http://localhostx/pack.zip", K::refused},
                                           UrlCase{"http://localhost.evil.example/pack.zip", K::refused},
                                           UrlCase{"http://127.0.0.10/pack.zip", K::refused},
                                           UrlCase{"http://127.0.0.1:80@evil.example/pack.zip", K::refused},
                                           UrlCase{"http://localhost:x@evil.example/", K::refused},
                                           UrlCase{"http://releases.orvela.example/pack.zip", K::refused},
                                           UrlCase{"HTTPS://releases.orvela.example/pack.zip", K::refused},
                                           UrlCase{"Http://localhost/pack.zip", K::refused},
                                           UrlCase{"ftp://127.0.0.1/pack.zip", K::refused},
                                           UrlCase{"file:///etc/passwd", K::refused}, UrlCase{"", K::refused}));

TEST(DownloadRefused, RefusedAddressTouchesNothing) {
  for (const char* url :
       {"http://releases.orvela.example/orvela-audios.zip", "HTTPS://releases.orvela.example/orvela-audios.zip",
        "http://localhostx/orvela-audios.zip", "http://127.0.0.1:1@releases.orvela.example/orvela-audios.zip"}) {
    FakeAppHandle app;
    auto r = ap::download_audio_pack(app, url);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r), kRefusedUrl) << url;
    EXPECT_TRUE(tree(app.root()).empty()) << url;
    EXPECT_TRUE(app.events().empty());
    EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  }
}

TEST(DownloadTexts, ReasonPhrasesAndMegabytes) {
  EXPECT_EQ(ap::detail::http_reason_phrase(404), "Not Found");
  EXPECT_EQ(ap::detail::http_reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(ap::detail::http_reason_phrase(599), "<unknown status code>");
  EXPECT_EQ(ap::detail::downloading_message(0, 0), "Descargando audios: 0 MB");
  EXPECT_EQ(ap::detail::downloading_message(3 * 1048576 + 600000, 0), "Descargando audios: 4 MB");
  EXPECT_EQ(ap::detail::downloading_message(1048576, 3950000000ull), "Descargando audios: 1 MB / 3767 MB");
}

// ---- transfers ----

TEST_F(Download, SuccessInstallsTracksAndLeavesNoWorkingFile) {
  auto r = ap::download_audio_pack(app_, server_->url("/pack.zip"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cantado_count, 3u);
  EXPECT_EQ(r->target_dir, app_.library().string());
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(complete()));
  EXPECT_EQ(fs::file_size(app_.library() / "cantado" / "2.mp3"), 300u * 1024);
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());

  const auto events = app_.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().payload.dump(),
            R"({"stage":"downloading","processed":0,"total":0,"message":"Conectando al servidor de descarga..."})");
  EXPECT_EQ(events.back().payload.dump(),
            R"({"stage":"done","processed":3,"total":3,"message":"Audios instalados para uso sin internet."})");
  EXPECT_FALSE(app_.events_of_stage("extracting").empty());
}

TEST_F(Download, FollowsARedirectOnTheSameComputer) {
  auto r = ap::download_audio_pack(app_, server_->url("/hop"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->total_count, 3u);
}

TEST_F(Download, ProgressCarriesTheAnnouncedLengthAndIsThrottled) {
  ASSERT_TRUE(ap::download_audio_pack(app_, server_->url("/slow.zip")));
  auto events = app_.events_of_stage("downloading");
  ASSERT_GE(events.size(), 3u) << "the slow server should produce several progress events";
  events.erase(events.begin());  // "Conectando..."
  const auto size = static_cast<std::uint64_t>(pack_->size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].payload["total"], size);
    EXPECT_EQ(events[i].payload["message"],
              ap::detail::downloading_message(events[i].payload["processed"].get<std::uint64_t>(), size));
    // Recorded after the fact, so allow for scheduling delays; unthrottled events would come
    // with every chunk, milliseconds apart.
    if (i > 0) EXPECT_GE(events[i].at - events[i - 1].at, 100ms);
  }
}

TEST_F(Download, WithoutDeclaredLengthTotalIsZeroAndMessageIsShort) {
  ASSERT_TRUE(ap::download_audio_pack(app_, server_->url("/nolength.zip")));
  auto events = app_.events_of_stage("downloading");
  ASSERT_GE(events.size(), 2u);
  const std::regex short_form("Descargando audios: [0-9]+ MB");
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i].payload["total"], 0);
    EXPECT_TRUE(std::regex_match(events[i].payload["message"].get<std::string>(), short_form))
        << events[i].payload.dump();
  }
}

// Megabytes as the texts write them: one decimal, a comma.
std::string megabytes(std::size_t bytes) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::string text = buf.data();
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// A body that stops early says so and how much came, with or without an announced length,
// instead of the archive reader's complaint about what arrived.
struct CutCase {
  const char* label;
  const char* path;
  std::size_t (*arrived)(std::size_t whole);
  bool announced;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.label; }
};
class DownloadCut : public Download, public ::testing::WithParamInterface<CutCase> {};
TEST_P(DownloadCut, SaysHowMuchArrived) {
  const std::size_t whole = pack_->size();
  auto r = ap::download_audio_pack(app_, server_->url(GetParam().path));
  ASSERT_FALSE(r);
  const std::string arrived = megabytes(GetParam().arrived(whole));
  EXPECT_EQ(error_text(r),
            "Descarga interrumpida: la descarga se cortó antes de terminar; llegaron " + arrived +
                (GetParam().announced ? " MB de " + megabytes(whole) + " MB." : " MB y el archivo quedó incompleto."));
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(complete()));
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}
INSTANTIATE_TEST_SUITE_P(Table, DownloadCut,
                         ::testing::Values(CutCase{"announced_a_third_came", "/drop",
                                                   [](std::size_t n) { return n / 3; }, true},
                                           CutCase{"announced_nothing_came", "/cut-before-body",
                                                   [](std::size_t) { return std::size_t{0}; }, true},
                                           CutCase{"unannounced_half_an_archive", "/cut-nolength.zip",
                                                   [](std::size_t n) { return n / 2; }, false},
                                           CutCase{"unannounced_cut_in_the_end_record", "/cut-in-end-record.zip",
                                                   [](std::size_t n) { return n - kCutFromEnd; }, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// What is no archive at all is still the archive's fault.
TEST_F(Download, UnannouncedPageIsNoCutArchive) {
  auto page = ap::download_audio_pack(app_, server_->url("/not-a-zip"));
  ASSERT_FALSE(page);
  EXPECT_TRUE(error_text(page).starts_with("Archivo ZIP invalido: ")) << page.error();
}

struct HttpFailureCase {
  const char* label;
  const char* path;
  const char* prefix;
  friend void PrintTo(const HttpFailureCase& c, std::ostream* os) { *os << c.label; }
};
class DownloadFailure : public Download, public ::testing::WithParamInterface<HttpFailureCase> {};
TEST_P(DownloadFailure, FailsWithItsTextAndLeavesNoWorkingFile) {
  // Leftovers of an earlier run are removed before anything else happens.
  write_file(part(), "stale part");
  write_file(complete(), "stale archive");
  const std::string url = server_->url(GetParam().path);
  auto r = ap::download_audio_pack(app_, url);
  ASSERT_FALSE(r);
  std::string prefix = GetParam().prefix;
  if (prefix.starts_with("Error al conectar")) prefix = "Error al conectar con " + url + ": ";
  EXPECT_TRUE(error_text(r).starts_with(prefix)) << r.error();
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(complete()));
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
  EXPECT_TRUE(app_.events_of_stage("done").empty());
}
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(
        HttpFailureCase{"not_found", "/missing", "El servidor respondio HTTP 404 Not Found"},
        HttpFailureCase{"unregistered_status", "/odd-status", "El servidor respondio HTTP 599 <unknown status code>"},
        HttpFailureCase{"dropped_mid_body", "/drop", "Descarga interrumpida: "},
        HttpFailureCase{"redirect_loop", "/loop", "Error al conectar"},
        HttpFailureCase{"archive_without_tracks", "/notracks.zip",
                        "El archivo ZIP no contiene pistas .mp3 en cantado/, instrumental/ ni acapella/."},
        HttpFailureCase{"empty_body", "/empty", "Archivo ZIP invalido: "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Download, NotFoundNeverCreatesThePartFile) {
  // Watch the data folder while the request runs: the 404 must fail before any file exists.
  std::atomic<bool> done{false};
  std::atomic<bool> seen{false};
  std::thread watcher([&] {
    while (!done) {
      if (fs::exists(part())) seen = true;
    }
  });
  auto r = ap::download_audio_pack(app_, server_->url("/missing"));
  done = true;
  watcher.join();
  EXPECT_FALSE(r);
  EXPECT_FALSE(seen.load());
}

TEST(DownloadConnect, NobodyListeningFailsToConnect) {
  FakeAppHandle app;
  int port;
  {
    LoopbackHttpServer probe([](const std::string&, HttpConnection&) {});
    port = probe.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/pack.zip";
  auto r = ap::download_audio_pack(app, url);
  ASSERT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with("Error al conectar con " + url + ": ")) << r.error();
  // The data folder was created and nothing else.
  EXPECT_EQ(tree(app.data()), std::set<std::string>{});
}

TEST_F(Download, SecondTaskIsRefusedWhileOneRunsAndTheFirstFinishes) {
  auto first =
      std::async(std::launch::async, [this] { return ap::download_audio_pack(app_, server_->url("/stall.zip")); });
  {
    std::unique_lock lock(stall_mutex_);
    ASSERT_TRUE(stall_cv_.wait_for(lock, 20s, [this] { return stalled_; }));
  }
  FakeAppHandle other;
  auto zip = write_zip(other.root() / "p.zip", {{"cantado/001.mp3", "x"}});
  auto second = ap::download_audio_pack(other, server_->url("/pack.zip"));
  auto import = ap::import_audio_zip(other, zip.string());
  ASSERT_FALSE(second);
  ASSERT_FALSE(import);
  EXPECT_EQ(error_text(second), kBusy);
  EXPECT_EQ(error_text(import), kBusy);
  EXPECT_TRUE(ap::get_audio_status(app_)) << "status keeps answering during a download";
  // The server has sent half of the body; the client writes it into the ".part" file.
  for (int i = 0; i < 400 && !fs::exists(part()); ++i) std::this_thread::sleep_for(25ms);
  EXPECT_TRUE(fs::exists(part()));
  {
    std::lock_guard lock(stall_mutex_);
    released_ = true;
  }
  stall_cv_.notify_all();
  auto r = first.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->total_count, 3u);
  EXPECT_EQ(server_->requests(), 1) << "the refused download never connected";
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}

TEST_F(Download, ArchiveThatCannotTakeItsNameLeavesThePartFile) {
  // A non-empty folder squats on the archive's name: removing it fails (ignored), then so
  // does the rename, and the received data stays in the ".part" file.
  write_file(complete() / "keep", "x");
  auto r = ap::download_audio_pack(app_, server_->url("/pack.zip"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with("Error preparando ZIP descargado: ")) << r.error();
  EXPECT_EQ(fs::file_size(part()), pack_->size());
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
}

TEST_F(Download, UnresolvableDataDir) {
  app_.data_error = "sin HOME";
  auto r = ap::download_audio_pack(app_, server_->url("/pack.zip"));
  ASSERT_FALSE(r);
  EXPECT_EQ(error_text(r), "No se pudo resolver app_data_dir: sin HOME");
  EXPECT_EQ(server_->requests(), 0);
}

TEST_F(Download, DataDirThatCannotBeCreated) {
  write_file(app_.data().parent_path(), "a file where a folder should be");
  auto r = ap::download_audio_pack(app_, server_->url("/pack.zip"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(error_text(r).starts_with("No se pudo crear directorio de datos: ")) << r.error();
}

// ---- TLS ----

namespace {

// A self-signed certificate for 127.0.0.1 and a Python HTTPS server using it.
class HttpsServer {
 public:
  HttpsServer(const fs::path& dir, const std::string& redirect_target, const fs::path& pack) {
    cert_ = dir / "cert.pem";
    const fs::path key = dir / "key.pem";
    const std::string gen = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                            key.string() + "' -out '" + cert_.string() + "' >/dev/null 2>&1";
    if (std::system(gen.c_str()) != 0) return;
    const fs::path port_file = dir / "port";
    const fs::path script = fs::path(__FILE__).parent_path() / "support" / "https_server.py";
    pid_ = fork();
    if (pid_ == 0) {
      const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
      execlp(python, python, script.c_str(), cert_.c_str(), key.c_str(), port_file.c_str(), redirect_target.c_str(),
             pack.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(50ms);
    if (fs::exists(port_file)) port_ = std::stoi(read_file(port_file));
  }
  ~HttpsServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return port_ > 0; }
  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  const fs::path& cert() const { return cert_; }

 private:
  fs::path cert_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace

TEST_F(Download, Https) {
  TempDir tls;
  write_file(tls.path() / "pack.zip", *pack_);
  HttpsServer https(tls.path(), server_->url("/pack.zip"), tls.path() / "pack.zip");
  if (!https.running()) GTEST_SKIP() << "openssl or python3 unavailable";

  // A certificate nobody vouches for fails while connecting.
  {
    const std::string url = https.url("/pack.zip");
    auto r = ap::download_audio_pack(app_, url);
    ASSERT_FALSE(r);
    EXPECT_TRUE(error_text(r).starts_with("Error al conectar con " + url + ": ")) << r.error();
    EXPECT_FALSE(fs::exists(part()));
  }
  // Trusted, the same server delivers the pack.
  const ap::detail::DownloadOptions trusted{https.cert()};
  {
    auto r = ap::detail::download_audio_pack_with(app_, https.url("/pack.zip"), trusted);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->total_count, 3u);
  }
  // A redirect from https to plain http is never followed, even to this computer.
  {
    const std::string url = https.url("/to-http");
    const int before = server_->requests();
    auto r = ap::detail::download_audio_pack_with(app_, url, trusted);
    ASSERT_FALSE(r);
    EXPECT_TRUE(error_text(r).starts_with("Error al conectar con " + url + ": ")) << r.error();
    EXPECT_EQ(server_->requests(), before);
    EXPECT_FALSE(fs::exists(part()));
  }
}
