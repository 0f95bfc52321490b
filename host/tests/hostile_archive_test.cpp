// Hostile archives imported through the command, the way the UI does it: after every import
// nothing changed outside the library, the error is one of the texts the host promises, every
// file under a final track name is a whole entry of the archive, the busy flag is free and the
// next status answers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <regex>

#include "audio_pack/audio_pack.hpp"
#include "support/archives.hpp"
#include "support/commands.hpp"
#include "support/fake_app.hpp"

namespace ap = orvela::audio_pack;
using namespace orvela::test;
namespace fs = std::filesystem;

namespace {


// Every path under the fake root that is neither the library (nor one of its parents) nor the
// archives' folder, with its content for regular files.
std::map<std::string, std::string> outside_library(const FakeAppHandle& app) {
  std::map<std::string, std::string> out;
  const auto lib = fs::relative(app.library(), app.root()).string();
  for (const auto& p : tree(app.root())) {
    if (p.starts_with("archives")) continue;
    if (p == lib || p.starts_with(lib + "/") || lib.starts_with(p + "/")) continue;
    const auto full = app.root() / p;
    out[p] = fs::is_regular_file(fs::symlink_status(full)) ? read_file(full) : "<not a file>";
  }
  return out;
}

// Final track files of the library ("cantado/001.mp3") with their bytes.
std::map<std::string, std::string> final_tracks(const fs::path& library) {
  std::map<std::string, std::string> out;
  for (const char* r : kRenditions) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(library / r, ec)) {
      out[std::string(r) + "/" + e.path().filename().string()] = read_file(e.path());
    }
  }
  return out;
}

// A victim folder beside the library that traversal or links would reach.
void plant_victim(const FakeAppHandle& app) {
  write_file(app.root() / "victim" / "keep.mp3", "precious");
  write_file(app.root() / "victim" / "cantado" / "001.mp3", "precious too");
}

// What has to hold after any import of a hostile archive, whatever its outcome.
void expect_contained(FakeAppHandle& app, const std::map<std::string, std::string>& before,
                      const std::map<std::string, std::set<std::string>>& allowed) {
  EXPECT_EQ(outside_library(app), before);
  EXPECT_FALSE(fs::exists("/tmp/cantado/evil.mp3"));
  EXPECT_FALSE(ap::AUDIO_TASK_ACTIVE.load()) << "the busy flag must be free after the import";

  const auto tracks = final_tracks(app.library());
  for (const auto& [name, bytes] : tracks) {
    EXPECT_FALSE(fs::is_symlink(app.library() / name)) << name;
    auto it = allowed.find(name);
    if (it == allowed.end()) it = allowed.find("*");  // any name, these bytes only
    ASSERT_NE(it, allowed.end()) << "unexpected file under a track name: " << name;
    EXPECT_TRUE(it->second.contains(bytes)) << name << " is not a whole entry of the archive";
  }
  for (const auto& p : tree(app.library())) {
    const auto full = app.library() / p;
    if (fs::is_directory(fs::symlink_status(full))) continue;
    // Not even a temporary file: every failure removes the one it was writing.
    EXPECT_NE(p.find('/'), std::string::npos) << "stray file in the library: " << p;
  }

  auto status = ap::get_audio_status(app);
  ASSERT_TRUE(status) << status.error();
  std::uint64_t non_empty = 0;
  for (const auto& [name, bytes] : tracks) non_empty += bytes.empty() ? 0 : 1;
  EXPECT_EQ(status->total_count, non_empty);
  EXPECT_EQ(status->target_dir, app.library().string());
}

std::string fill(std::string text, const fs::path& library) {
  const std::string lib = library.string();
  for (auto at = text.find("{lib}"); at != std::string::npos; at = text.find("{lib}", at)) {
    text.replace(at, 5, lib);
  }
  return text;
}

void patch_name(std::string& bytes, std::string_view name, std::size_t offset, char value) {
  for (std::size_t at : orvela::test::find_all(bytes, name)) bytes[at + offset] = value;
}

// Claims `declared` bytes for `name` in both its headers.
void lie_about_size(std::string& bytes, std::string_view name, std::uint32_t declared) {
  for (std::size_t at : orvela::test::find_all(bytes, name)) {
    if (at >= 46 && orvela::test::get_le32(bytes, at - 46) == 0x02014b50) {
      orvela::test::put_le32(bytes, at - 46 + 24, declared);
    } else if (at >= 30 && orvela::test::get_le32(bytes, at - 30) == 0x04034b50) {
      orvela::test::put_le32(bytes, at - 30 + 22, declared);
    }
  }
}

struct Archive {
  // (name as stored, content); contents are what a final track may hold afterwards.
  std::vector<std::pair<std::string, std::string>> entries;
  // Raw edits after writing (NUL bytes in names, damaged data, lying sizes).
  std::function<void(std::string&)> patch = {};
  std::function<void(ZipWriter&)> extra = {};  // links, encrypted entries
};

struct HostileCase {
  const char* label;
  std::function<Archive()> archive;
  std::string error;  // "{lib}" stands for the library directory; empty: the import succeeds
  std::map<std::string, std::set<std::string>> allowed;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }
};

fs::path write_archive(const fs::path& path, const Archive& a) {
  {
    ZipWriter w(path);
    for (const auto& [name, content] : a.entries) w.add(name, content, content.size() > 64);
    if (a.extra) a.extra(w);
    w.close();
  }
  if (a.patch) {
    std::string bytes = read_file(path);
    a.patch(bytes);
    write_file(path, bytes);
  }
  return path;
}

class HostileImport : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileImport, StaysInsideTheLibraryAndFailsWithThePromisedText) {
  FakeAppHandle app;
  plant_victim(app);
  const auto& c = GetParam();
  const fs::path zip = write_archive(app.root() / "archives" / "hostile.zip", c.archive());
  const auto before = outside_library(app);

  auto r = ap::import_audio_zip(app, zip.string());
  if (c.error.empty()) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(app.events_of_stage("done").size(), 1u);
  } else {
    ASSERT_FALSE(r) << "the import should have failed";
    EXPECT_EQ(error_text(r), fill(c.error, app.library()));
    EXPECT_TRUE(app.events_of_stage("done").empty());
  }
  expect_contained(app, before, c.allowed);
}

const std::string kBig(256 * 1024, 'z');

INSTANTIATE_TEST_SUITE_P(
    Corpus, HostileImport,
    ::testing::Values(
        HostileCase{"traversal_only",
                    [] {
                      return Archive{{{"../../victim/cantado/001.mp3", "evil"},
                                      {"cantado/../../../victim/keep.mp3", "evil"},
                                      {"pack/../../cantado/002.mp3", "evil"}}};
                    },
                    kNoTracks, {}},
        HostileCase{"absolute_only",
                    [] {
                      return Archive{{{"/tmp/cantado/evil.mp3", "evil"},
                                      {"//victim/cantado/001.mp3", "evil"}}};
                    },
                    kNoTracks, {}},
        HostileCase{"backslash_traversal_only",
                    [] {
                      return Archive{{{"..\\..\\victim\\cantado\\001.mp3", "evil"},
                                      {"cantado\\..\\..\\victim\\keep.mp3", "evil"},
                                      {"cantado/..\\..\\keep.mp3", "evil"}}};
                    },
                    kNoTracks, {}},
        HostileCase{"symlink_entries_only",
                    [] {
                      Archive a;
                      a.extra = [](ZipWriter& w) {
                        w.add_symlink("cantado/001.mp3", "../../../victim/keep.mp3");
                        w.add_symlink("cantado", "../../victim");
                        w.add_symlink("instrumental/002.mp3", "/etc/passwd");
                      };
                      return a;
                    },
                    kNoTracks, {}},
        HostileCase{"link_folder_then_track_through_it",
                    [] {
                      // A link named like the rendition folder, then a track "inside" it: the
                      // track must land in the real folder, never through the link.
                      Archive a;
                      a.extra = [](ZipWriter& w) {
                        w.add_symlink("pack/cantado", "../../../victim/cantado");
                        w.add("pack/cantado/001.mp3", "track");
                      };
                      return a;
                    },
                    "", {{"cantado/001.mp3", {"track"}}}},
        HostileCase{"nul_in_names_only",
                    [] {
                      Archive a{{{"cantado/XNUL.mp3", "x"}, {"instrumental/001.mp3X../x", "y"}}};
                      a.patch = [](std::string& b) {
                        patch_name(b, "cantado/XNUL.mp3", 8, '\0');
                        patch_name(b, "instrumental/001.mp3X../x", 20, '\0');
                      };
                      return a;
                    },
                    kNoTracks, {}},
        HostileCase{"encrypted_entry_after_a_good_one",
                    [] {
                      Archive a{{{"cantado/001.mp3", "first"}}};
                      a.extra = [](ZipWriter& w) {
                        w.encrypt(w.add("cantado/002.mp3", "secret"));
                        w.add("cantado/003.mp3", "never read");
                      };
                      return a;
                    },
                    "Error leyendo entrada #1 del ZIP: la entrada está cifrada",
                    {{"cantado/001.mp3", {"first"}}}},
        HostileCase{"crc_mismatch_in_the_second_track",
                    [] {
                      Archive a{{{"cantado/001.mp3", "first"},
                                 {"acapella/002.mp3", "GOOD-PAYLOAD-0123456789"},
                                 {"acapella/003.mp3", "never read"}}};
                      a.patch = [](std::string& b) {
                        patch_name(b, "GOOD-PAYLOAD-0123456789", 0, 'X');
                      };
                      return a;
                    },
                    "Error escribiendo {lib}/acapella/002.mp3: la suma CRC-32 de la entrada no coincide con sus datos",
                    {{"cantado/001.mp3", {"first"}}}},
        HostileCase{"duplicate_names_later_wins",
                    [] {
                      Archive a{{{"cantado/001.mp3", "one"},
                                 {"cantado/00Q.mp3", "two"},
                                 {"pack/Cantado/001.mp3", "three"}}};
                      // libzip refuses to write duplicates, so the second name is patched.
                      a.patch = [](std::string& b) { patch_name(b, "cantado/00Q.mp3", 10, '1'); };
                      return a;
                    },
                    "", {{"cantado/001.mp3", {"three"}}}},
        HostileCase{"inflates_far_beyond_its_declared_size",
                    [] {
                      Archive a{{{"cantado/001.mp3", "fine"}, {"cantado/002.mp3", kBig}}};
                      a.patch = [](std::string& b) { lie_about_size(b, "cantado/002.mp3", 1000); };
                      return a;
                    },
                    "Error escribiendo {lib}/cantado/002.mp3: la entrada descomprime mas datos "
                    "de los 1000 bytes que declara",
                    {{"cantado/001.mp3", {"fine"}}}},
        HostileCase{"everything_at_once_keeps_only_the_honest_tracks",
                    [] {
                      Archive a{{{"../../victim/cantado/001.mp3", "evil"},
                                 {"/tmp/cantado/evil.mp3", "evil"},
                                 {"..\\victim\\keep.mp3", "evil"},
                                 {"cantado/XNUL.mp3", "evil"},
                                 {"cantado/001.mp3", "honest"},
                                 {"Instrumental/002.MP3", "honest too"}}};
                      a.extra = [](ZipWriter& w) {
                        w.add_symlink("acapella/003.mp3", "../../../victim/keep.mp3");
                      };
                      a.patch = [](std::string& b) { patch_name(b, "cantado/XNUL.mp3", 8, '\0'); };
                      return a;
                    },
                    "", {{"cantado/001.mp3", {"honest"}}, {"instrumental/002.MP3", {"honest too"}}}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- truncated and holed archives ----

// Texts an import of a damaged archive may end with: the reader's refusal, a failed entry, or
// a failed track write. Anything else would be a text the UI was never promised.
bool is_promised_damage_text(const std::string& text, const fs::path& library) {
  static const std::regex entry(R"(Error leyendo entrada #[0-9]+ del ZIP: .+)");
  static const std::regex invalid(R"(Archivo ZIP invalido: .+)");
  const std::string write_prefix = "Error escribiendo " + library.string() + "/";
  if (std::regex_match(text, entry) || std::regex_match(text, invalid) || text == kNoTracks) {
    return true;
  }
  if (!text.starts_with(write_prefix)) return false;
  const std::string rest = text.substr(write_prefix.size());
  return std::regex_match(rest, std::regex(R"((cantado|instrumental|acapella)/[^/]+: .+)"));
}

// Six tracks, stored and deflated, with distinct bytes.
std::vector<std::pair<std::string, std::string>> damage_entries() {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 1; i <= 6; ++i) {
    std::string content;
    for (int k = 0; content.size() < 9000u; ++k) content += std::to_string(i * 7919 + k * k) + ",";
    char name[48];
    std::snprintf(name, sizeof name, "pack/%s/%03d.mp3", kRenditions[i % 3], i);
    out.emplace_back(name, content);
  }
  return out;
}

std::map<std::string, std::set<std::string>> allowed_for(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  std::map<std::string, std::set<std::string>> allowed;
  for (const auto& [name, content] : entries) {
    allowed[name.substr(name.find('/') + 1)].insert(content);
  }
  return allowed;
}

struct Cut {
  const char* label;
  double at;          // fraction of the archive's size
  std::size_t hole;   // 0: the archive ends there; else this many bytes go missing there
  friend void PrintTo(const Cut& c, std::ostream* os) { *os << c.label; }
};
class HostileTruncated : public ::testing::TestWithParam<Cut> {};

TEST_P(HostileTruncated, FailsWithAPromisedTextAndKeepsOnlyWholeTracks) {
  FakeAppHandle app;
  plant_victim(app);
  const auto entries = damage_entries();
  const fs::path zip = write_archive(app.root() / "archives" / "cut.zip", Archive{entries});
  std::string bytes = read_file(zip);
  const auto at = static_cast<std::size_t>(GetParam().at * static_cast<double>(bytes.size()));
  if (GetParam().hole == 0) {
    bytes.resize(at);
  } else {
    bytes.erase(std::min(at, bytes.size() - 1), GetParam().hole);
  }
  write_file(zip, bytes);
  const auto before = outside_library(app);

  auto r = ap::import_audio_zip(app, zip.string());
  ASSERT_FALSE(r) << "a damaged archive must not import cleanly";
  EXPECT_TRUE(is_promised_damage_text(error_text(r), app.library())) << r.error();
  if (GetParam().hole == 0) {
    EXPECT_EQ(error_text(r), "Archivo ZIP invalido: no es un archivo ZIP");
  }
  expect_contained(app, before, allowed_for(entries));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, HostileTruncated,
    ::testing::Values(Cut{"empty_file", 0.0, 0}, Cut{"first_bytes", 0.0001, 0},
                      Cut{"inside_first_entry", 0.05, 0}, Cut{"a_third", 0.33, 0},
                      Cut{"two_thirds", 0.66, 0}, Cut{"inside_central_directory", 0.97, 0},
                      Cut{"last_byte_missing", 0.99999, 0},
                      Cut{"hole_in_first_entry", 0.02, 700}, Cut{"hole_in_the_middle", 0.5, 700},
                      Cut{"hole_in_central_directory", 0.95, 40},
                      Cut{"hole_near_the_end", 0.9, 4000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HostileTruncated, EveryCutAndEveryFlippedByteOfASmallArchive) {
  // A two-track archive cut at every byte, and with every byte flipped in place: the reader
  // meets every header field half there or wrong. Each import ends with a promised text or
  // succeeds, and whatever lies under a track name is one whole entry.
  FakeAppHandle app;
  plant_victim(app);
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"cantado/001.mp3", std::string(300, 'a') + "end-of-one"},
      {"acapella/002.mp3", "two"}};
  const fs::path whole = write_archive(app.root() / "archives" / "whole.zip", Archive{entries});
  const std::string bytes = read_file(whole);
  const auto before = outside_library(app);
  const fs::path zip = app.root() / "archives" / "cut.zip";
  std::set<std::string> texts;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (bool flip : {false, true}) {
      std::string damaged = bytes;
      if (flip) {
        damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
      } else {
        damaged.resize(at);
      }
      write_file(zip, damaged);
      auto r = ap::import_audio_zip(app, zip.string());
      ASSERT_FALSE(ap::AUDIO_TASK_ACTIVE.load());
      if (r) continue;  // a flipped time stamp or attribute leaves a readable archive
      ASSERT_TRUE(is_promised_damage_text(error_text(r), app.library()))
          << (flip ? "flip" : "cut") << " at " << at << ": " << r.error();
      texts.insert(error_text(r).substr(0, 20));
    }
  }
  EXPECT_GE(texts.size(), 3u) << "the sweep should reach the reader, the entries and the writes";
  expect_contained(app, before, {{"*", {entries[0].second, entries[1].second}}});
}

}  // namespace
