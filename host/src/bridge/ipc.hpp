#pragma once
// The ipc scheme without the web view: one request in, one response out. The shell only reads the
// request's parts and copies the response back.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/scheme_response.hpp"
#include "bridge/call.hpp"

namespace orvela::bridge {

struct IpcRequest {
  std::string_view method;
  std::optional<std::string_view> origin;  // the Origin header, when sent
  std::string_view path;
  std::string_view content_type;
  std::span<const std::uint8_t> body;
  // Set only for the operator's web view; the projection view shows app pages too but must not
  // reach the host.
  bool from_trusted_view = false;
  std::optional<std::string_view> range;  // the Range header, when sent: a part of a file answer
};

using Dispatch = std::function<void(const Call&, Responder)>;
using Answer = std::function<void(SchemeResponse)>;

// Answers a preflight, an untrusted view, a foreign origin and a body that does not decode at
// once; hands every other call to `dispatch`. `answer` runs exactly once, on whatever thread the reply comes from.
void serve_ipc(const IpcRequest& request, const Dispatch& dispatch, Answer answer);

// The response that carries a reply to the page: 200 with JSON or bytes, 400 with the error text.
// A file answer asked for with a Range header is answered with that part only (file_part.hpp).
SchemeResponse to_response(Reply reply, std::optional<std::string_view> range = std::nullopt);

}  // namespace orvela::bridge
