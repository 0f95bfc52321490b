#pragma once
// One call from the page as the bridge sees it, whatever carried it: a command name and its
// arguments in, one Reply out.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/file_body.hpp"

namespace orvela::bridge {

struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  bool bytes_payload = false;  // the page sent raw bytes instead of an argument object
};

// The call of one ipc request: the command is the path without its leading "/", percent-decoded;
// the arguments are the body as JSON (none when empty), or raw bytes when the content type is
// "application/octet-stream". Fails with the refusal text when the body is not JSON.
std::expected<Call, std::string> decode_call(std::string_view path, std::string_view content_type,
                                             std::span<const std::uint8_t> body);

struct Reply {
  enum class Kind { Json, Bytes, File, Error };
  Kind kind = Kind::Json;
  std::string text;                 // JSON text, or the error text
  std::vector<std::uint8_t> bytes;  // Kind::Bytes
  std::shared_ptr<FileBody> file;   // Kind::File: travels as raw bytes, like Kind::Bytes

  static Reply json(const nlohmann::ordered_json& value);
  static Reply raw(std::vector<std::uint8_t> data);
  static Reply raw(FileBody file);
  static Reply error(std::string message);
};

// Called exactly once per call, from any thread; the shell moves it to the main thread.
using Responder = std::function<void(Reply)>;

// The member `key` of the call's arguments as a T, or the refusal text (missing key, wrong JSON
// type, or a bytes payload where keys were expected).
template <class T> std::expected<T, std::string> read_arg(const Call& call, std::string_view key);
template <> std::expected<std::string, std::string> read_arg<std::string>(const Call& call, std::string_view key);
// A whole number that fits an int.
template <> std::expected<int, std::string> read_arg<int>(const Call& call, std::string_view key);
// A JSON object, taken as it is.
template <> std::expected<nlohmann::json, std::string> read_arg<nlohmann::json>(const Call& call, std::string_view key);

// The text of a failure that already is one. A module whose commands fail with a failure type of
// its own gives that type a text_of found by argument-dependent lookup: the page's text is made
// here, when the command answers.
inline std::string text_of(std::string text) { return text; }

// A command's outcome as the page receives it: bytes raw, any other value as JSON, a failure as
// its text.
template <class T, class E> Reply to_reply(std::expected<T, E>&& result) {
  if (!result) return Reply::error(text_of(std::move(result.error())));
  if constexpr (std::is_same_v<T, std::vector<std::uint8_t>> || std::is_same_v<T, FileBody>) {
    return Reply::raw(std::move(*result));
  } else {
    return Reply::json(nlohmann::ordered_json(*result));
  }
}

}  // namespace orvela::bridge
