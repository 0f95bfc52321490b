#include "songs/commands.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/contract.hpp"
#include "songs/export.hpp"
#include "songs/recordings.hpp"
#include "songs/store.hpp"

namespace orvela::songs {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Song files and ZIPs of them; a library exported with its recordings may be large.
constexpr std::uint64_t kImportFileLimit = std::uint64_t{1} << 30;

// The library, opened on first use; one call at a time reaches the database.
class Library {
 public:
  explicit Library(AppHandle& app) : app_(app) {}

  template <class F> auto with(F&& fn) -> decltype(fn(std::declval<SongStore&>())) {
    const std::scoped_lock lock(mutex_);
    if (!store_) {
      auto dir = app_.app_data_dir();
      if (!dir) return std::unexpected(Failure(Fault::data_dir_unresolved, {}, dir.error()));
      auto opened = SongStore::open(*dir / "cantos");
      if (!opened) return std::unexpected(opened.error());
      store_.emplace(std::move(*opened));
    }
    return fn(*store_);
  }

 private:
  AppHandle& app_;
  std::mutex mutex_;
  std::optional<SongStore> store_;
};

ordered_json songs_json(const std::vector<SongRecord>& songs) {
  ordered_json out = ordered_json::array();
  for (const auto& s : songs) out.push_back(song_json(s));
  return out;
}

std::expected<const json*, std::string> json_arg(const bridge::Call& call, const char* key) {
  const auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (call.bytes_payload || it == call.args.end()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + call.command + "`: command " +
                           call.command + " missing required key " + key);
  }
  return &*it;
}

std::expected<std::vector<std::string>, Failure> id_list(const json& value) {
  if (!value.is_array()) return std::unexpected(Failure(Fault::invalid_song, {}, "se esperaba una lista de ids"));
  std::vector<std::string> ids;
  for (const auto& id : value) {
    if (!id.is_string() || !is_song_id(id.get<std::string>()))
      return std::unexpected(Failure(Fault::invalid_song, {}, "el id no es válido"));
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

template <class T> bridge::Reply answer(std::expected<T, Failure>&& result) {
  return bridge::to_reply(std::move(result));
}

std::expected<ordered_json, Failure> save(Library& library, const json& songs) {
  if (!songs.is_array()) return std::unexpected(Failure(Fault::invalid_song, {}, "se esperaba una lista de cantos"));
  std::vector<IncomingSong> incoming;
  for (const auto& value : songs) {
    auto song = read_song(value);
    if (!song) return std::unexpected(song.error());
    incoming.push_back(std::move(*song));
  }
  return library.with([&](SongStore& store) -> std::expected<ordered_json, Failure> {
    auto saved = store.save(std::move(incoming));
    if (!saved) return std::unexpected(saved.error());
    ordered_json refused = ordered_json::array();
    for (const auto& r : saved->refused) refused.push_back({{"id", r.id}, {"error", r.error}});
    return ordered_json{{"songs", songs_json(saved->saved)}, {"refused", refused}};
  });
}

std::expected<std::string, Failure> export_to(Library& library, const std::string& path, const json& files) {
  if (!files.is_array()) return std::unexpected(Failure(Fault::export_unwritable, {}, "no hay archivos"));
  return library.with([&](SongStore& store) -> std::expected<std::string, Failure> {
    std::vector<ExportFile> out;
    for (const auto& f : files) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string()) {
        return std::unexpected(Failure(Fault::export_unwritable, {}, "archivo sin nombre"));
      }
      ExportFile file{f["name"].get<std::string>(), std::nullopt, std::nullopt};
      if (f.contains("text") && f["text"].is_string()) file.text = f["text"].get<std::string>();
      if (f.contains("recordingOf") && f["recordingOf"].is_string()) {
        auto song = store.get(f["recordingOf"].get<std::string>());
        if (!song || !song->recording) continue;
        file.file = store.recordings_dir() / song->recording->file;
      }
      out.push_back(std::move(file));
    }
    if (auto written = write_export_zip(path, out); !written) return std::unexpected(written.error());
    return path;
  });
}

}  // namespace

void register_commands(bridge::CommandTable& commands, AppHandle& app) {
  using bridge::Call;
  using bridge::Command;
  using bridge::Job;
  using bridge::Responder;
  using bridge::RunsOn;
  namespace c = contract;
  auto library = std::make_shared<Library>(app);

  commands.add<>(std::string(c::list_songs::name), RunsOn::task_pool, c::list_songs::keys, [library] {
    return library->with([](SongStore& store) -> std::expected<ordered_json, Failure> {
      auto songs = store.list();
      if (!songs) return std::unexpected(songs.error());
      return ordered_json{{"songs", songs_json(*songs)},
                          {"notice", store.notice() ? ordered_json(*store.notice()) : ordered_json(nullptr)}};
    });
  });
  commands.add<std::string>(std::string(c::get_song::name), RunsOn::task_pool, c::get_song::keys,
                            [library](const std::string& id) {
                              return library->with([&](SongStore& store) -> std::expected<ordered_json, Failure> {
                                auto song = store.get(id);
                                if (!song) return std::unexpected(song.error());
                                return song_json(*song);
                              });
                            });
  commands.add(std::string(c::save_songs::name),
               Command{RunsOn::task_pool, [library](const Call& call) -> std::expected<Job, std::string> {
                         auto songs = json_arg(call, "songs");
                         if (!songs) return std::unexpected(songs.error());
                         return Job([library, songs = **songs](const Responder& respond) {
                           respond(answer(save(*library, songs)));
                         });
                       }});
  commands.add(std::string(c::delete_songs::name),
               Command{RunsOn::task_pool, [library](const Call& call) -> std::expected<Job, std::string> {
                         auto value = json_arg(call, "ids");
                         if (!value) return std::unexpected(value.error());
                         auto ids = id_list(**value);
                         if (!ids) return std::unexpected(text_of(ids.error()));
                         return Job([library, ids = *ids](const Responder& respond) {
                           respond(
                               answer(library->with([&](SongStore& store) -> std::expected<std::nullptr_t, Failure> {
                                 if (auto removed = store.remove(ids); !removed)
                                   return std::unexpected(removed.error());
                                 return nullptr;
                               })));
                         });
                       }});
  // Answered from the open file, as hymn tracks are.
  commands.add<std::string>(std::string(c::read_song_recording::name), RunsOn::task_pool, c::read_song_recording::keys,
                            [library](const std::string& id) {
                              return library->with([&](SongStore& store) -> std::expected<FileBody, Failure> {
                                auto song = store.get(id);
                                if (!song) return std::unexpected(song.error());
                                if (!song->recording) return std::unexpected(Failure(Fault::no_recording));
                                return open_recording(store.recordings_dir(), song->recording->file);
                              });
                            });
  commands.add<std::string>(std::string(c::read_song_file::name), RunsOn::task_pool, c::read_song_file::keys,
                            [](const std::string& path) { return open_import_file(path, kImportFileLimit); });
  commands.add(std::string(c::export_songs::name),
               Command{RunsOn::task_pool, [library](const Call& call) -> std::expected<Job, std::string> {
                         auto path = bridge::read_arg<std::string>(call, "path");
                         if (!path) return std::unexpected(path.error());
                         auto files = json_arg(call, "files");
                         if (!files) return std::unexpected(files.error());
                         return Job([library, path = *path, files = **files](const Responder& respond) {
                           respond(answer(export_to(*library, path, files)));
                         });
                       }});
}

}  // namespace orvela::songs
