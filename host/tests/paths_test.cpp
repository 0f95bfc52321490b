// The XDG directory resolver, driven by a fake environment and temporary folders.

#include <gtest/gtest.h>

#include <ostream>

#include <map>

#include "platform/paths.hpp"
#include "support/files.hpp"
#include "support/texts.hpp"

using orvela::XdgPaths;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {

XdgPaths::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}


}  // namespace

struct DataCase {
  const char* label;
  std::map<std::string, std::string> env;
  std::string expected;  // empty: an error
  friend void PrintTo(const DataCase& c, std::ostream* os) { *os << c.label; }
};
class DataDir : public ::testing::TestWithParam<DataCase> {};
TEST_P(DataDir, FollowsXdgDataHome) {
  XdgPaths paths(kAppId, env_of(GetParam().env), fs::path("/opt/orvela/landing_orvela"));
  auto data = paths.app_data_dir();
  auto local = paths.app_local_data_dir();
  if (GetParam().expected.empty()) {
    ASSERT_FALSE(data);
    EXPECT_FALSE(data.error().empty());
    EXPECT_FALSE(local);
    return;
  }
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(*data, fs::path(GetParam().expected));
  EXPECT_EQ(*local, *data);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DataDir,
    ::testing::Values(
        DataCase{"xdg_absolute", {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data/ana"}},
                 "/data/ana/org.orvela.Zorvana"},
        DataCase{"xdg_relative_ignored", {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "rel/data"}},
                 "/home/ana/.local/share/org.orvela.Zorvana"},
        DataCase{"xdg_empty_ignored", {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}},
                 "/home/ana/.local/share/org.orvela.Zorvana"},
        DataCase{"home_only", {{"HOME", "/home/ana"}}, "/home/ana/.local/share/org.orvela.Zorvana"},
        DataCase{"xdg_without_home", {{"XDG_DATA_HOME", "/data/x"}}, "/data/x/org.orvela.Zorvana"},
        DataCase{"nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

class CacheDir : public ::testing::TestWithParam<DataCase> {};
TEST_P(CacheDir, FollowsXdgCacheHomeApartFromTheData) {
  XdgPaths paths(kAppId, env_of(GetParam().env), fs::path("/opt/orvela/landing_orvela"));
  auto cache = paths.app_cache_dir();
  if (GetParam().expected.empty()) {
    ASSERT_FALSE(cache);
    EXPECT_FALSE(cache.error().empty());
    return;
  }
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_EQ(*cache, fs::path(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(
    Table, CacheDir,
    ::testing::Values(
        DataCase{"xdg_absolute",
                 {{"HOME", "/home/ana"}, {"XDG_CACHE_HOME", "/cache/ana"}, {"XDG_DATA_HOME", "/data/ana"}},
                 "/cache/ana/org.orvela.Zorvana"},
        DataCase{"xdg_relative_ignored",
                 {{"HOME", "/home/ana"}, {"XDG_CACHE_HOME", "rel/cache"}},
                 "/home/ana/.cache/org.orvela.Zorvana"},
        DataCase{"data_home_does_not_move_it",
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data/ana"}},
                 "/home/ana/.cache/org.orvela.Zorvana"},
        DataCase{"xdg_without_home", {{"XDG_CACHE_HOME", "/cache/x"}}, "/cache/x/org.orvela.Zorvana"},
        DataCase{"nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct ResourceCase {
  const char* label;
  const char* exe;
  const char* expected;
  friend void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.label; }
};
class ResourceDir : public ::testing::TestWithParam<ResourceCase> {};
TEST_P(ResourceDir, InstalledOrBesideTheExecutable) {
  XdgPaths paths(kAppId, env_of({}), fs::path(GetParam().exe));
  ASSERT_TRUE(paths.resource_dir());
  EXPECT_EQ(*paths.resource_dir(), fs::path(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceDir,
    ::testing::Values(ResourceCase{"installed", "/usr/bin/landing_orvela", "/usr/share/org.orvela.Zorvana"},
                      ResourceCase{"build_tree", "/work/host/build/landing_orvela", "/work/host/build"},
                      ResourceCase{"usr_local", "/usr/local/bin/landing_orvela", "/usr/local/bin"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ResourceDir, UnknownExecutableIsAnError) {
  XdgPaths paths(kAppId, env_of({}), std::nullopt);
  EXPECT_FALSE(paths.resource_dir());
}

TEST(ResourceDir, RealProcessUsesItsOwnFolder) {
  XdgPaths paths(kAppId);
  ASSERT_TRUE(paths.resource_dir());
  EXPECT_EQ(*paths.resource_dir(), fs::read_symlink("/proc/self/exe").parent_path());
}

struct DownloadCase {
  const char* label;
  std::string file;      // content of user-dirs.dirs; empty: no file
  std::string expected;  // "~" stands for HOME; empty: an error
  friend void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.label; }
};
class DownloadDir : public ::testing::TestWithParam<DownloadCase> {};
TEST_P(DownloadDir, ReadsUserDirsWithoutFallback) {
  TempDir tmp;
  const fs::path home = tmp.path() / "home";
  const fs::path config = tmp.path() / "config";
  if (!GetParam().file.empty()) write_file(config / "user-dirs.dirs", GetParam().file);
  XdgPaths paths(kAppId, env_of({{"HOME", home.string()}, {"XDG_CONFIG_HOME", config.string()}}),
                 std::nullopt);
  auto dir = paths.download_dir();
  if (GetParam().expected.empty()) {
    ASSERT_FALSE(dir);
    EXPECT_FALSE(dir.error().empty());
    return;
  }
  ASSERT_TRUE(dir) << dir.error();
  std::string expected = GetParam().expected;
  if (expected.starts_with("~")) expected = home.string() + expected.substr(1);
  EXPECT_EQ(*dir, fs::path(expected));
}
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadDir,
    ::testing::Values(
        DownloadCase{"home_relative",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                     "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n",
                     "~/Descargas"},
        DownloadCase{"absolute", "XDG_DOWNLOAD_DIR=\"/srv/bajadas\"\n", "/srv/bajadas"},
        DownloadCase{"escaped_quote", "XDG_DOWNLOAD_DIR=\"$HOME/Mis \\\"cosas\\\"\"\n",
                     "~/Mis \"cosas\""},
        DownloadCase{"commented_out", "#XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n", ""},
        DownloadCase{"similar_key_only", "XDG_DOWNLOAD_DIRS=\"$HOME/x\"\n", ""},
        DownloadCase{"unquoted_ignored", "XDG_DOWNLOAD_DIR=$HOME/x\n", ""},
        DownloadCase{"no_file", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DownloadDir, DefaultsToDotConfigUnderHome) {
  TempDir tmp;
  write_file(tmp.path() / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  XdgPaths paths(kAppId, env_of({{"HOME", tmp.path().string()}}), std::nullopt);
  ASSERT_TRUE(paths.download_dir());
  EXPECT_EQ(*paths.download_dir(), tmp.path() / "Downloads");
}

#include "platform/saved_file.hpp"

struct SaveNameCase {
  std::string name;
  bool accepted;
  friend void PrintTo(const SaveNameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }
};
class SaveName : public ::testing::TestWithParam<SaveNameCase> {};

TEST_P(SaveName, OnlyPlainFileNames) {
  const auto got = orvela::checked_save_name(GetParam().name);
  if (GetParam().accepted) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, GetParam().name);
  } else {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "Nombre de archivo no válido.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveName,
    ::testing::Values(SaveNameCase{"219.srt", true}, SaveNameCase{"219.sequence.json", true},
                      SaveNameCase{"canción 7.srt", true}, SaveNameCase{"", false}, SaveNameCase{".", false},
                      SaveNameCase{"..", false}, SaveNameCase{".bashrc", false}, SaveNameCase{"../219.srt", false},
                      SaveNameCase{"/etc/passwd", false}, SaveNameCase{"a/b.srt", false},
                      SaveNameCase{"a\\b.srt", false}, SaveNameCase{std::string("a\0b.srt", 7), false},
                      SaveNameCase{"a\nb.srt", false}, SaveNameCase{std::string(256, 'x'), false},
                      SaveNameCase{std::string(255, 'x'), true}));

TEST(SavedFile, WritesTheTextWholeAndReplacesAnOldFile) {
  TempDir dir;
  const auto path = dir.path() / "219.srt";
  write_file(path, "old text that is longer than the new one");
  ASSERT_TRUE(orvela::write_text_file(path, "1\n00:00:01,000 --> 00:00:02,000\nJunto\n\n").has_value());
  EXPECT_EQ(read_file(path), "1\n00:00:01,000 --> 00:00:02,000\nJunto\n\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // Nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SavedFile, AFolderThatIsNotThereIsAnErrorWithThePath) {
  TempDir dir;
  const auto path = dir.path() / "missing" / "219.srt";
  const auto got = orvela::write_text_file(path, "x");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "No se pudo guardar el archivo: " + path.string());
}
