#include "bridge/ipc.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/file_part.hpp"
#include "config/shell_config.hpp"

namespace orvela::bridge {

namespace {

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

// Pages of the app origin call across origins, so every answer carries the CORS headers.
std::vector<std::pair<std::string, std::string>> cors_headers() {
  return {{"Access-Control-Allow-Origin", std::string(kAppOrigin)},
          {"Access-Control-Allow-Methods", "POST, OPTIONS"},
          {"Access-Control-Allow-Headers", "Content-Type, Range"}};
}

SchemeResponse response(int status, std::string_view content_type, std::vector<std::uint8_t> body) {
  SchemeResponse r;
  r.status = status;
  r.content_type = content_type;
  r.headers = cors_headers();
  r.body = std::move(body);
  return r;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

SchemeResponse to_response(Reply reply, std::optional<std::string_view> range) {
  switch (reply.kind) {
    case Reply::Kind::Json: return response(200, "application/json", bytes_of(reply.text));
    case Reply::Kind::Bytes: return response(200, "application/octet-stream", std::move(reply.bytes));
    case Reply::Kind::File: {
      if (const auto part = range ? parse_range(*range) : std::nullopt) {
        return file_part_response(std::move(reply.file), *part, cors_headers());
      }
      auto r = response(200, "application/octet-stream", {});
      r.file = std::move(reply.file);
      return r;
    }
    case Reply::Kind::Error: break;
  }
  return response(400, kTextType, bytes_of(reply.text));
}

void serve_ipc(const IpcRequest& request, const Dispatch& dispatch, Answer answer) {
  if (request.method == "OPTIONS") return answer(response(204, "text/plain", {}));
  if (!request.from_trusted_view) return answer(response(403, kTextType, bytes_of("Vista no permitida")));
  // Only pages of the app origin may call the host.
  if (request.origin != kAppOrigin) return answer(response(403, kTextType, bytes_of("Origen no permitido")));
  auto call = decode_call(request.path, request.content_type, request.body);
  if (!call) return answer(response(400, kTextType, bytes_of(call.error())));
  // The part, if any, is read where the reply comes from (a worker for every file answer).
  std::optional<std::string> range(request.range);
  dispatch(*call, [answer = std::move(answer), range = std::move(range)](Reply reply) {
    answer(to_response(std::move(reply), range ? std::optional<std::string_view>(*range) : std::nullopt));
  });
}

}  // namespace orvela::bridge
