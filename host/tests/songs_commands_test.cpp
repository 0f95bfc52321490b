// The song commands as the page reaches them: through the command table, with the contract's
// names and keys, answering JSON, the stored recording's bytes, or a ZIP written where asked.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>

#include <gtest/gtest.h>
#include <zip.h>

#include "bridge/contract.hpp"
#include "songs/commands.hpp"
#include "support/archives.hpp"
#include "support/fake_app.hpp"

using namespace orvela;
using namespace orvela::test;
using nlohmann::json;

namespace {

// Runs one command to its answer on the calling thread.
bridge::Reply call(const bridge::CommandTable& table, const std::string& name, json args) {
  const bridge::Call c{name, std::move(args), false};
  const auto* command = table.find(name);
  EXPECT_NE(command, nullptr) << name;
  auto job = command->decode(c);
  if (!job) return bridge::Reply::error(job.error());
  bridge::Reply reply;
  (*job)([&](bridge::Reply r) { reply = std::move(r); });
  return reply;
}

json json_of(const bridge::Reply& reply) {
  EXPECT_EQ(reply.kind, bridge::Reply::Kind::Json) << reply.text;
  return json::parse(reply.text);
}

std::string body_of(const bridge::Reply& reply) {
  EXPECT_EQ(reply.kind, bridge::Reply::Kind::File) << reply.text;
  std::string bytes(reply.file->size, '\0');
  EXPECT_EQ(::pread(reply.file->fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

const std::string kOgg = "OggS" + std::string(300, 'o');

struct Fixture {
  FakeAppHandle app;
  bridge::CommandTable table;
  Fixture() { songs::register_commands(table, app); }
};

TEST(SongCommands, SaveListGetDeleteAndTheRecordingsBytes) {
  Fixture f;
  write_file(f.app.root() / "ensayo.ogg", kOgg);
  const json song = {{"id", "s1"},
                     {"title", "Santo"},
                     {"parts", {{{"name", "v1"}, {"lines", {"Santo, santo"}}}}},
                     {"order", json::array()},
                     {"recordingSource", {{"path", (f.app.root() / "ensayo.ogg").string()}}}};
  const auto saved = json_of(call(f.table, std::string(contract::save_songs::name), {{"songs", {song}}}));
  EXPECT_EQ(saved["refused"], json::array());
  EXPECT_EQ(saved["songs"][0]["recording"]["type"], "audio/ogg");
  const auto listed = json_of(call(f.table, "list_songs", json::object()));
  EXPECT_EQ(listed["notice"], nullptr);
  ASSERT_EQ(listed["songs"].size(), 1u);
  EXPECT_EQ(listed["songs"][0], saved["songs"][0]);
  EXPECT_EQ(json_of(call(f.table, "get_song", {{"id", "s1"}}))["title"], "Santo");
  EXPECT_EQ(body_of(call(f.table, "read_song_recording", {{"id", "s1"}})), kOgg);
  EXPECT_TRUE(fs::exists(f.app.data() / "cantos" / "cantos.sqlite3"));
  EXPECT_EQ(json_of(call(f.table, "delete_songs", {{"ids", {"s1"}}})), nullptr);
  EXPECT_EQ(call(f.table, "get_song", {{"id", "s1"}}).text, "El canto ya no está en la biblioteca.");
}

TEST(SongCommands, RefusalsNameWhatIsWrong) {
  Fixture f;
  const std::vector<std::tuple<std::string, json, std::string>> cases = {
      {"save_songs",
       {{"songs", {{{"id", "x"}, {"title", ""}, {"parts", json::array()}}}}},
       "Canto no válido: el canto no tiene título"},
      {"save_songs", json::object(),
       "invalid args `songs` for command `save_songs`: command save_songs missing required key songs"},
      {"delete_songs", {{"ids", {"../../x"}}}, "Canto no válido: el id no es válido"},
      {"read_song_file",
       {{"path", (f.app.root() / "no-hay.zip").string()}},
       "No se pudo leer «no-hay.zip»: No such file or directory."},
      {"read_song_recording", {{"id", "nadie"}}, "El canto ya no está en la biblioteca."},
  };
  for (const auto& [name, args, error] : cases) {
    const auto reply = call(f.table, name, args);
    EXPECT_EQ(reply.kind, bridge::Reply::Kind::Error) << name;
    EXPECT_EQ(reply.text, error) << name;
  }
  EXPECT_EQ(call(f.table, "list_songs", json::object()).kind, bridge::Reply::Kind::Json);
  Fixture g;
  g.app.data_error = "sin carpeta";
  EXPECT_EQ(call(g.table, "list_songs", json::object()).text, "No se pudo abrir la biblioteca de cantos: sin carpeta");
}

TEST(SongCommands, ExportsOneZipWithTheTextsAndTheStoredRecordings) {
  Fixture f;
  write_file(f.app.root() / "ensayo.ogg", kOgg);
  const json song = {{"id", "s1"},
                     {"title", "Santo"},
                     {"parts", {{{"name", "v1"}, {"lines", {"a"}}}}},
                     {"recordingSource", {{"path", (f.app.root() / "ensayo.ogg").string()}}}};
  (void)call(f.table, "save_songs", {{"songs", {song}}});
  const fs::path target = f.app.root() / "salida" / "cantos.zip";
  fs::create_directories(target.parent_path());
  write_file(target, "la exportación de ayer");
  const json files = {{{"name", "Santo.xml"}, {"text", "<song/>"}},
                      {{"name", "Santo.srt"}, {"text", "1\n00:00:01,000 --> 00:00:02,000\na\n"}},
                      {{"name", "Santo.ogg"}, {"recordingOf", "s1"}}};
  EXPECT_EQ(json_of(call(f.table, "export_songs", {{"path", target.string()}, {"files", files}})), target.string());
  int error = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(za, nullptr);
  ASSERT_EQ(zip_get_num_entries(za, 0), 3);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(za, "Santo.ogg", 0, &st), 0);
  EXPECT_EQ(st.size, kOgg.size());
  EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
  zip_discard(za);
  // A name that would leave the ZIP's folder fails the export and leaves the older file as it was.
  const std::string before = read_file(target);
  const json bad = {{{"name", "../fuera.xml"}, {"text", "x"}}};
  EXPECT_EQ(call(f.table, "export_songs", {{"path", target.string()}, {"files", bad}}).text,
            "No se pudo exportar la biblioteca de cantos: nombre de archivo no válido («../fuera.xml»).");
  EXPECT_EQ(read_file(target), before);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

// What export_songs writes is read by a reader that follows the format strictly: names flagged
// UTF-8, text deflated, recordings stored.
TEST(SongCommands, ExportsNamesAsUtf8AndDeflatesTheTexts) {
  Fixture f;
  write_file(f.app.root() / "ensayo.ogg", kOgg);
  (void)call(f.table, "save_songs",
             {{"songs",
               {{{"id", "s1"},
                 {"title", "Canción"},
                 {"parts", {{{"name", "v1"}, {"lines", {"a"}}}}},
                 {"recordingSource", {{"path", (f.app.root() / "ensayo.ogg").string()}}}}}}});
  std::string verses;
  for (int i = 0; i < 200; ++i) verses += "<line>Santo, santo, santo</line>\n";
  const fs::path target = f.app.root() / "cantos.zip";
  const json files = {{{"name", "Canción ñ.xml"}, {"text", verses}},
                      {{"name", "Canción ñ.ogg"}, {"recordingOf", "s1"}}};
  EXPECT_EQ(json_of(call(f.table, "export_songs", {{"path", target.string()}, {"files", files}})), target.string());
  int error = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr) << error;
  zip_stat_t st;
  ASSERT_EQ(zip_stat(za, "Canción ñ.xml", ZIP_FL_ENC_STRICT, &st), 0) << zip_strerror(za);
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  EXPECT_LT(st.comp_size, st.size / 4);
  ASSERT_EQ(zip_stat(za, "Canción ñ.ogg", ZIP_FL_ENC_STRICT, &st), 0) << zip_strerror(za);
  EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
  zip_file_t* text = zip_fopen(za, "Canción ñ.xml", 0);
  ASSERT_NE(text, nullptr);
  std::string back(verses.size(), '\0');
  EXPECT_EQ(zip_fread(text, back.data(), back.size()), static_cast<zip_int64_t>(verses.size()));
  zip_fclose(text);
  EXPECT_EQ(back, verses);
  zip_discard(za);
}

struct ExportFailCase {
  const char* label;
  std::function<fs::path(Fixture&)> prepare;  // gives the target
  json files;
  std::string text;  // empty: written
  friend void PrintTo(const ExportFailCase& c, std::ostream* os) { *os << c.label; }
};
class SongExport : public ::testing::TestWithParam<ExportFailCase> {};

TEST_P(SongExport, WritesAllOrLeavesTheOlderFile) {
  Fixture f;
  write_file(f.app.root() / "ensayo.ogg", kOgg);
  (void)call(f.table, "save_songs",
             {{"songs",
               {{{"id", "s1"},
                 {"title", "Santo"},
                 {"parts", {{{"name", "v1"}, {"lines", {"a"}}}}},
                 {"recordingSource", {{"path", (f.app.root() / "ensayo.ogg").string()}}}}}}});
  const fs::path target = GetParam().prepare(f);
  const bool older = fs::exists(target);
  const std::string before = older ? read_file(target) : "";
  const auto reply = call(f.table, "export_songs", {{"path", target.string()}, {"files", GetParam().files}});
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  if (GetParam().text.empty()) {
    EXPECT_EQ(json_of(reply), target.string());
    int error = 0;
    zip_t* za = zip_open(target.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(za, nullptr) << error;
    EXPECT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(GetParam().files.size()));
    zip_discard(za);
    return;
  }
  EXPECT_EQ(reply.text, GetParam().text);
  if (older) {
    EXPECT_EQ(read_file(target), before);
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SongExport,
    ::testing::Values(
        ExportFailCase{
            "recording_gone_from_the_library",
            [](Fixture& f) {
              for (const auto& e : fs::recursive_directory_iterator(f.app.data())) {
                if (e.path().extension() == ".ogg") fs::remove(e.path());
              }
              write_file(f.app.root() / "cantos.zip", "la exportación de ayer");
              return f.app.root() / "cantos.zip";
            },
            json{{{"name", "Santo.xml"}, {"text", "<song/>"}}, {{"name", "Santo.ogg"}, {"recordingOf", "s1"}}},
            "No se pudo exportar la biblioteca de cantos: no se pudo leer «Santo.ogg»: No such file or "
            "directory."},
        ExportFailCase{"folder_missing", [](Fixture& f) { return f.app.root() / "no-hay" / "cantos.zip"; },
                       json{{{"name", "Santo.xml"}, {"text", "<song/>"}}},
                       "No se pudo exportar la biblioteca de cantos: No such file or directory."},
        // An empty library still makes an archive (of nothing) rather than no file at all.
        ExportFailCase{"nothing_to_export", [](Fixture& f) { return f.app.root() / "cantos.zip"; }, json::array(), ""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
