#include "songs/record.hpp"

#include <algorithm>
#include <cctype>

#include "base/text.hpp"

namespace orvela::songs {

using nlohmann::json;

namespace {

constexpr std::size_t kTextLimit = 1000;
constexpr std::size_t kLineLimit = 2000;
constexpr std::size_t kListLimit = 5000;

struct Invalid {
  std::string why;
};

using Check = std::expected<void, Invalid>;

std::expected<std::string, Invalid> text_field(const json& object, const char* key, bool required, std::size_t limit) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(Invalid{std::string("falta «") + key + "»"});
    return std::string();
  }
  if (!it->is_string()) return std::unexpected(Invalid{std::string("«") + key + "» no es un texto"});
  auto text = it->get<std::string>();
  if (!is_valid_utf8(text)) return std::unexpected(Invalid{std::string("«") + key + "» no es UTF-8"});
  if (text.size() > limit) return std::unexpected(Invalid{std::string("«") + key + "» es demasiado largo"});
  return text;
}

Check string_list(const json& list, const char* what, std::size_t item_limit) {
  if (!list.is_array() || list.size() > kListLimit)
    return std::unexpected(Invalid{std::string("«") + what + "» no es una lista"});
  for (const auto& item : list) {
    if (!item.is_string() || item.get_ref<const std::string&>().size() > item_limit ||
        !is_valid_utf8(item.get_ref<const std::string&>())) {
      return std::unexpected(Invalid{std::string("«") + what + "» tiene un elemento que no es texto"});
    }
  }
  return {};
}

Check check_parts(const json& parts) {
  if (!parts.is_array() || parts.empty() || parts.size() > kListLimit) {
    return std::unexpected(Invalid{"el canto no tiene letra"});
  }
  for (const auto& part : parts) {
    if (!part.is_object() || !part.contains("name") || !part["name"].is_string() || !part.contains("lines")) {
      return std::unexpected(Invalid{"una parte no tiene nombre o líneas"});
    }
    if (auto lines = string_list(part["lines"], "lines", kLineLimit); !lines) return lines;
  }
  return {};
}

bool is_number(const json& value) { return value.is_number(); }

Check check_timings(const json& timings) {
  if (!timings.is_object() || !timings.contains("cues") || !timings["cues"].is_array() || !timings.contains("starts") ||
      !timings["starts"].is_array()) {
    return std::unexpected(Invalid{"las marcas de tiempo no tienen cues y starts"});
  }
  for (const auto& cue : timings["cues"]) {
    const bool ok = cue.is_object() && cue.contains("id") && cue["id"].is_number_integer() && cue.contains("text") &&
                    cue["text"].is_string() && cue.contains("times") && cue["times"].is_object() &&
                    is_number(cue["times"].value("start", json())) && is_number(cue["times"].value("end", json()));
    if (!ok) return std::unexpected(Invalid{"una marca de tiempo no se puede leer"});
  }
  if (!std::all_of(timings["starts"].begin(), timings["starts"].end(), is_number)) {
    return std::unexpected(Invalid{"un comienzo de parte no es un número"});
  }
  return {};
}

std::expected<std::optional<Recording>, Invalid> read_recording(const json& object) {
  const auto it = object.find("recording");
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) return std::unexpected(Invalid{"«recording» no es un objeto"});
  Recording r;
  auto file = text_field(*it, "file", true, 200);
  auto type = text_field(*it, "type", true, 100);
  auto name = text_field(*it, "name", false, kTextLimit);
  if (!file || !type || !name) return std::unexpected(Invalid{"la grabación no tiene archivo o tipo"});
  r.file = *file;
  r.type = *type;
  r.name = *name;
  r.size = it->value("size", std::int64_t{0});
  return r;
}

std::expected<std::optional<RecordingSource>, Invalid> read_source(const json& object) {
  const auto it = object.find("recordingSource");
  if (it == object.end() || it->is_null()) return std::nullopt;
  auto path = it->is_object() ? text_field(*it, "path", true, 4096) : std::unexpected(Invalid{});
  if (!path || path->empty()) return std::unexpected(Invalid{"la grabación a añadir no tiene ruta"});
  RecordingSource source{*path, std::nullopt};
  if (it->contains("entry") && !(*it)["entry"].is_null()) {
    auto entry = text_field(*it, "entry", true, 4096);
    if (!entry) return std::unexpected(entry.error());
    source.entry = *entry;
  }
  return source;
}

std::expected<IncomingSong, Invalid> read_checked(const json& value) {
  if (!value.is_object()) return std::unexpected(Invalid{"no es un objeto"});
  IncomingSong in;
  SongRecord& s = in.record;
  auto id = text_field(value, "id", true, 64);
  if (!id) return std::unexpected(id.error());
  if (!is_song_id(*id)) return std::unexpected(Invalid{"el id no es válido"});
  s.id = *id;
  auto title = text_field(value, "title", true, kTextLimit);
  if (!title) return std::unexpected(title.error());
  if (std::all_of(title->begin(), title->end(), [](unsigned char c) { return std::isspace(c); })) {
    return std::unexpected(Invalid{"el canto no tiene título"});
  }
  s.title = *title;
  for (auto [key, field] :
       {std::pair{"author", &s.author}, std::pair{"copyright", &s.copyright}, std::pair{"createdAt", &s.created_at}}) {
    auto text = text_field(value, key, false, kTextLimit);
    if (!text) return std::unexpected(text.error());
    *field = *text;
  }
  const json parts = value.value("parts", json());
  if (auto checked = check_parts(parts); !checked) return std::unexpected(checked.error());
  s.parts = parts.dump();
  const json order = value.value("order", json::array());
  if (auto checked = string_list(order, "order", 64); !checked) return std::unexpected(checked.error());
  s.order = order.dump();
  const json timings = value.value("timings", json());
  if (!timings.is_null()) {
    if (auto checked = check_timings(timings); !checked) return std::unexpected(checked.error());
    s.timings = timings.dump();
  }
  auto recording = read_recording(value);
  if (!recording) return std::unexpected(recording.error());
  s.recording = *recording;
  auto source = read_source(value);
  if (!source) return std::unexpected(source.error());
  in.source = *source;
  return in;
}

}  // namespace

bool is_song_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::expected<IncomingSong, Failure> read_song(const json& value) {
  auto song = read_checked(value);
  if (!song) return std::unexpected(Failure(Fault::invalid_song, {}, song.error().why));
  return std::move(*song);
}

nlohmann::ordered_json song_json(const SongRecord& song) {
  nlohmann::ordered_json out;
  out["id"] = song.id;
  out["title"] = song.title;
  out["author"] = song.author;
  out["copyright"] = song.copyright;
  out["parts"] = nlohmann::ordered_json::parse(song.parts);
  out["order"] = nlohmann::ordered_json::parse(song.order);
  out["timings"] = song.timings ? nlohmann::ordered_json::parse(*song.timings) : nlohmann::ordered_json(nullptr);
  if (song.recording) {
    out["recording"] = {{"file", song.recording->file},
                        {"type", song.recording->type},
                        {"name", song.recording->name},
                        {"size", song.recording->size}};
  } else {
    out["recording"] = nullptr;
  }
  out["createdAt"] = song.created_at;
  out["updatedAt"] = song.updated_at;
  return out;
}

}  // namespace orvela::songs
