#include "bridge/call.hpp"

#include <cstdint>
#include <limits>

#include "base/text.hpp"

namespace orvela::bridge {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string_view media_type(std::string_view content_type) {
  content_type = content_type.substr(0, content_type.find(';'));
  while (!content_type.empty() && content_type.back() == ' ') content_type.remove_suffix(1);
  return content_type;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

// The member `key`, or the refusal text for a bytes payload or a missing key.
std::expected<const json*, std::string> member(const Call& call, std::string_view key) {
  if (call.bytes_payload) {
    return std::unexpected(invalid_args(key, call.command,
                                        "command " + call.command + " expected a value for key " + std::string(key) +
                                            " but the IPC call used a bytes payload"));
  }
  const auto it = call.args.is_object() ? call.args.find(key) : call.args.end();
  if (!call.args.is_object() || it == call.args.end()) {
    return std::unexpected(
        invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key)));
  }
  return &*it;
}

}  // namespace

std::expected<Call, std::string> decode_call(std::string_view path, std::string_view content_type,
                                             std::span<const std::uint8_t> body) {
  Call call;
  call.command = percent_decode(path.starts_with('/') ? path.substr(1) : path);
  if (media_type(content_type) == "application/octet-stream") {
    call.bytes_payload = true;
  } else if (!body.empty()) {
    call.args = json::parse(body.begin(), body.end(), nullptr, false);
    if (call.args.is_discarded()) {
      return std::unexpected("invalid args for command `" + call.command + "`: malformed JSON");
    }
  }
  return call;
}

Reply Reply::json(const ordered_json& value) {
  try {
    return {Kind::Json, value.dump(), {}, {}};
  } catch (const std::exception& e) {
    return error(e.what());
  }
}
Reply Reply::raw(std::vector<std::uint8_t> data) { return {Kind::Bytes, {}, std::move(data), {}}; }

Reply Reply::raw(FileBody file) { return {Kind::File, {}, {}, std::make_shared<FileBody>(std::move(file))}; }
Reply Reply::error(std::string message) { return {Kind::Error, std::move(message), {}, {}}; }

template <> std::expected<std::string, std::string> read_arg<std::string>(const Call& call, std::string_view key) {
  const auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) {
    return std::unexpected(
        invalid_args(key, call.command, "invalid type: " + describe(**value) + ", expected a string"));
  }
  return (*value)->get<std::string>();
}

template <> std::expected<int, std::string> read_arg<int>(const Call& call, std::string_view key) {
  const auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  const bool fits = (v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                     v.get<std::int64_t>() <= std::numeric_limits<int>::max()) ||
                    (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<int>::max());
  if (!fits) return std::unexpected(invalid_args(key, call.command, "invalid type: " + describe(v) + ", expected i32"));
  return v.get<int>();
}

template <> std::expected<json, std::string> read_arg<json>(const Call& call, std::string_view key) {
  const auto value = member(call, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) {
    return std::unexpected(invalid_args(key, call.command, "invalid type: " + describe(**value) + ", expected a map"));
  }
  return **value;
}

}  // namespace orvela::bridge
