// Request address → stored file, content type and answer, on a small store built here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <random>
#include <thread>

#include <unistd.h>

#include "assets/asset_store.hpp"
#include "assets/resolve.hpp"

using namespace orvela::assets;

namespace {

Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string text(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }

const std::string kRoot = "<!DOCTYPE html><html lang=\"es\"><body>root</body></html>";
const std::string kHymn12 = "<!DOCTYPE html><html><body>hymn 12</body></html>";

const AssetStore& store() {
  static const AssetStore s = AssetStore::from_files({
      {"/index.html", bytes(kRoot)},
      {"/_payload.json", bytes("[{}]")},
      {"/online/index.html", bytes("<!DOCTYPE html><html><body>list</body></html>")},
      {"/online/12/index.html", bytes(kHymn12)},
      {"/online/12/_payload.json", bytes("[{\"hymn\":12}]")},
      {"/docs/index.html", bytes("<!DOCTYPE html>docs")},
      {"/200.html", bytes("<!DOCTYPE html>shell")},
      {"/404.html", bytes("<!DOCTYPE html>not found")},
      {"/srt/1.srt", bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\nCantad\r\n")},
      {"/data/himnos.json", bytes("{\"hymns\":[]}")},
      {"/robots.txt", bytes("User-agent: *")},
      {"/icon.svg", bytes("<?xml version=\"1.0\"?><svg/>")},
      {"/broken.html", bytes("<html>\xC3\x28 bad</html>")},
  });
  return s;
}

}  // namespace

struct ResolveCase {
  std::string path;
  std::string key;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, PicksTheExpectedFile) {
  const auto r = resolveAsset(store(), GetParam().path);
  ASSERT_TRUE(r.found) << GetParam().path;
  EXPECT_EQ(r.key, GetParam().key) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ResolveTest,
    testing::Values(ResolveCase{"", "/index.html"}, ResolveCase{"/", "/index.html"},
                    ResolveCase{"/index.html", "/index.html"}, ResolveCase{"/online/12", "/online/12/index.html"},
                    ResolveCase{"/online/12/", "/online/12/index.html"},
                    ResolveCase{"/online/12/index.html", "/online/12/index.html"},
                    ResolveCase{"/online/12/_payload.json", "/online/12/_payload.json"},
                    ResolveCase{"/docs", "/docs/index.html"}, ResolveCase{"/online%2F12", "/online/12/index.html"},
                    ResolveCase{"/online/9999", "/index.html"}, ResolveCase{"/missing.js", "/index.html"},
                    ResolveCase{"/200", "/200.html"}, ResolveCase{"/200.html", "/200.html"},
                    ResolveCase{"/404.html", "/404.html"}, ResolveCase{"/online/../online/12", "/index.html"},
                    ResolveCase{"/online//12", "/index.html"}, ResolveCase{"/./index.html", "/index.html"},
                    ResolveCase{"/%ZZ", "/index.html"}, ResolveCase{"/srt/1.srt", "/srt/1.srt"}));

TEST(Resolve, FallbacksNeverPickTheShellPages) {
  for (const char* path : {"/nothing", "/online/0", "/x/y/z", "/online/12/extra"}) {
    const auto r = resolveAsset(store(), path);
    EXPECT_EQ(r.key, "/index.html") << path;
  }
}

TEST(Resolve, HtmlIsRepairedToValidUtf8) {
  const auto r = resolveAsset(store(), "/broken.html");
  EXPECT_EQ(text(*r.body), "<html>\xEF\xBF\xBD( bad</html>");
}

TEST(Resolve, NotFoundNamesTheCleanedPath) {
  const auto empty = AssetStore::from_files({{"/a.txt", bytes("a")}});
  const auto r = resolveAsset(empty, "/x%C3%B1o/");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.path, "x\xC3\xB1o");
  const auto answer = serve_asset(empty, "app://localhost/x%C3%B1o/");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.content_type, "text/plain");
  EXPECT_EQ(text(answer.bytes()), "asset not found: x\xC3\xB1o");
}

TEST(Resolve, DamagedEntryCountsAsMissing) {
  // Hand-made index: "/index.html" points at garbage, "/index.html.html" does not exist,
  // so resolution must move on to the last fallback and, with nothing left, report not found.
  static const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x13};
  static const IndexEntry index[] = {{"/index.html", 0, sizeof garbage}};
  const AssetStore damaged(index, garbage);
  EXPECT_FALSE(damaged.get("/index.html").has_value());
  EXPECT_FALSE(resolveAsset(damaged, "/").found);
}

struct TypeCase {
  std::string content;
  std::string path;
  std::string type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path; }

class ContentTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeTest, SignatureThenExtension) {
  EXPECT_EQ(contentTypeFor(bytes(GetParam().content), GetParam().path), GetParam().type)
      << GetParam().path;
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTypeTest,
    testing::Values(
        TypeCase{"\x89PNG\r\n\x1A\n...."s, "og/hymnos/1.png", "image/png"},
        TypeCase{"\xFF\xD8\xFF\xE0...."s, "a.jpg", "image/jpeg"},
        TypeCase{"GIF89a...."s, "demo.gif", "image/gif"},
        TypeCase{"\x00\x00\x01\x00\x01\x00"s, "favicon.ico", "image/vnd.microsoft.icon"},
        TypeCase{"wOF2\x00\x01"s, "_fonts/a.woff2", "application/font-woff"},
        TypeCase{"<html lang=es>"s, "fragment.bin", "text/html"},
        TypeCase{"<?xml version=\"1.0\"?><urlset/>"s, "sitemap.xml", "text/xml"},
        TypeCase{"<?xml version=\"1.0\"?><svg/>"s, "icon.svg", "image/svg+xml"},
        TypeCase{"\x89PNG\r\n\x1A\n"s, "fake.svg", "image/svg+xml"},
        // A page served for a script address keeps the address's type.
        TypeCase{"<!DOCTYPE html><html>"s, "missing.js", "text/javascript"},
        TypeCase{"<!DOCTYPE html><html>"s, "online/12", "text/html"},
        TypeCase{"1\r\n00:00:01,000"s, "srt/1.srt", "text/plain; charset=utf-8"},
        TypeCase{"\xEF\xBB\xBF" "1\n00:00:01,000"s, "srt/2.srt", "text/plain; charset=utf-8"},
        // The root page standing in for a missing timing file is never labelled a page there.
        TypeCase{"<!DOCTYPE html><html>"s, "srt/9999.srt", "text/plain; charset=utf-8"},
        TypeCase{"body{}"s, "a.css", "text/css"}, TypeCase{"x"s, "a.less", "text/css"},
        TypeCase{"x"s, "a.sass", "text/css"}, TypeCase{"x"s, "a.styl", "text/css"},
        TypeCase{"a,b"s, "a.csv", "text/csv"}, TypeCase{"x"s, "a.html", "text/html"},
        TypeCase{"x"s, "a.ico", "image/vnd.microsoft.icon"}, TypeCase{"x"s, "a.js", "text/javascript"},
        TypeCase{"x"s, "a.mjs", "text/javascript"}, TypeCase{"{}"s, "a.json", "application/json"},
        TypeCase{"{}"s, "a.jsonld", "application/ld+json"}, TypeCase{"x"s, "a.mp4", "video/mp4"},
        TypeCase{"x"s, "a.bin", "application/octet-stream"}, TypeCase{"x"s, "a.rtf", "application/rtf"},
        TypeCase{"x"s, "robots.txt", "text/plain"}, TypeCase{"{}"s, "manifest.webmanifest", "text/html"},
        TypeCase{"x"s, "noext", "text/html"}, TypeCase{"x"s, "index.html", "text/html"}));

TEST(Serve, AnswersWithTypeCorsAndBody) {
  const auto a = serve_asset(store(), "app://localhost/online/12?abc#frag");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.content_type, "text/html");
  EXPECT_EQ(text(a.bytes()), kHymn12);
  ASSERT_EQ(a.headers.size(), 1u);
  EXPECT_EQ(a.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(a.headers[0].second, "app://localhost");

  const auto payload = serve_asset(store(), "app://localhost/online/12/_payload.json?abc123");
  EXPECT_EQ(payload.content_type, "application/json");
  EXPECT_EQ(text(payload.bytes()), "[{\"hymn\":12}]");

  const auto script = serve_asset(store(), "app://localhost/missing.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(text(script.bytes()), kRoot);

  EXPECT_EQ(text(serve_asset(store(), "app://localhost/").bytes()), text(serve_asset(store(), "app://localhost/index.html").bytes()));
  // Another origin gives an empty path, hence the root page.
  EXPECT_EQ(text(serve_asset(store(), "app://elsewhere/online/12").bytes()), kRoot);
}

TEST(Store, RoundTripsRandomAndEmptyFiles) {
  std::mt19937 rng(7);
  std::map<std::string, Bytes> files;
  for (int i = 0; i < 40; ++i) {
    Bytes data(static_cast<std::size_t>(rng() % 200000));
    for (auto& b : data) b = static_cast<std::uint8_t>(rng() % (i % 2 ? 256 : 4));
    files["/f/" + std::to_string(i)] = data;
  }
  files["/empty"] = {};
  const auto s = AssetStore::from_files(files, 1);
  for (const auto& [key, data] : files) {
    const auto got = s.get(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(*got, data) << key;
  }
  EXPECT_FALSE(s.get("/f").has_value());
  EXPECT_FALSE(s.get("/F/1").has_value());
}

// The decompressed-file cache: a file asked for again is the same bytes without a new copy,
// big files never crowd it, and what it holds stays under its budget.
TEST(AssetCache, KeepsRecentFilesAndStaysWithinItsBudget) {
  constexpr std::size_t kMiB = 1u << 20;
  static_assert(AssetStore::kCacheBudget == 4 * kMiB, "the sizes below are chosen for a 4 MiB budget");
  std::map<std::string, Bytes> files;
  for (int i = 0; i < 5; ++i) files["/mib/" + std::to_string(i)] = Bytes(kMiB, static_cast<std::uint8_t>('a' + i));
  files["/huge"] = Bytes(3 * kMiB, 'h');
  files["/broken.html"] = bytes("<p>\xC3\x28</p>");
  const auto s = AssetStore::from_files(files, 1);

  const auto first = s.get_shared("/mib/0");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, files["/mib/0"]);
  EXPECT_EQ(s.get_shared("/mib/0"), first) << "a file asked for again is served from the cache";

  EXPECT_NE(s.get_shared("/huge"), s.get_shared("/huge")) << "a file over half the budget is never kept";
  EXPECT_EQ(s.get_shared("/mib/0"), first) << "and it pushed nothing out";

  // Four more files of 1 MiB: the least recently used one must go, the others stay.
  for (int i = 1; i < 4; ++i) ASSERT_TRUE(s.get_shared("/mib/" + std::to_string(i)));
  EXPECT_EQ(s.get_shared("/mib/0"), first) << "touched last, so kept";
  const auto second = s.get_shared("/mib/1");  // now /mib/2 is the oldest
  ASSERT_TRUE(s.get_shared("/mib/4"));
  EXPECT_EQ(s.get_shared("/mib/1"), second);
  EXPECT_EQ(s.get_shared("/mib/0"), first);
  const auto again = s.get_shared("/mib/2");
  EXPECT_EQ(*again, files["/mib/2"]) << "an evicted file comes back whole";

  EXPECT_FALSE(s.get_shared("/missing"));
  // The cache holds the stored bytes; the HTML repair is the answer's own and leaves them alone.
  EXPECT_EQ(text(*resolveAsset(s, "/broken.html").body), "<p>\xEF\xBF\xBD(</p>");
  EXPECT_EQ(text(*s.get_shared("/broken.html")), "<p>\xC3\x28</p>");
}

TEST(AssetCache, ManyThreadsGetTheRightBytes) {
  std::map<std::string, Bytes> files;
  for (int i = 0; i < 64; ++i) files["/f/" + std::to_string(i)] = Bytes(200000 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i));
  const auto s = AssetStore::from_files(files, 1);
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < 400; ++n) {
        const auto key = "/f/" + std::to_string((n * 7 + t * 13) % 64);
        const auto got = s.get_shared(key);
        if (!got || *got != files.at(key)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

#include "assets/packer.hpp"

TEST(Packer, EveryFileComesBackByteIdentical) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("orvela-pack-" + std::to_string(::getpid()));
  fs::remove_all(root);
  std::mt19937 rng(11);
  std::map<std::string, Bytes> written;
  for (const std::string rel : {"index.html", "online/12/index.html", "_nuxt/a b.js", "og/hymnos/1.png",
                                "data/himnos.json", "ñandú/ü.txt", "empty"}) {
    Bytes data(rel == "empty" ? 0 : 1000 + rng() % 50000);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                      static_cast<std::streamsize>(data.size()));
    written["/" + rel] = data;
  }
  const auto packed = pack_folder(root, 3);
  ASSERT_EQ(packed.entries.size(), written.size());
  std::vector<IndexEntry> index;  // what pack_assets writes as C++
  for (const auto& e : packed.entries) index.push_back({e.key, e.offset, e.length});
  const AssetStore s(index, packed.blob);
  for (const auto& [key, data] : written) {
    const auto got = s.get(key);
    ASSERT_TRUE(got.has_value()) << key;
    EXPECT_EQ(*got, data) << key;
  }
  fs::remove_all(root);
}

// The web build's own files stay out of the program; a file of that name elsewhere does not.
TEST(Packer, SkippedTopLevelFoldersAreLeftOut) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("orvela-pack-skip-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const std::string rel : {"index.html", "biblia/RV1909.json.gz", "docs/biblia/index.html", "biblia.txt"}) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << rel;
  }
  std::vector<std::string> keys;
  for (const auto& e : pack_folder(root, 2, {"biblia"}).entries) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/biblia.txt", "/docs/biblia/index.html", "/index.html"}));
  fs::remove_all(root);
}
