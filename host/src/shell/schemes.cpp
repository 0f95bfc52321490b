#include "shell/schemes.hpp"

#include <array>
#include <memory>
#include <utility>

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include "base/thread_pool.hpp"
#include "bridge/contract.hpp"
#include "config/shell_config.hpp"
#include "shell/glib_handles.hpp"
#include "shell/main_thread.hpp"
#include "shell/part_stream.hpp"

namespace orvela::shell {

namespace {

// Reads of a file answer: WebKit asks for 8 KiB at a time, the buffer fills from the file in
// reads this large on GLib's I/O threads, so the main loop only ever copies from memory.
constexpr gsize kFileReadSize = gsize{1} << 20;

// The answer's bytes as a stream, and its length.
std::pair<GObjectPtr<GInputStream>, gsize> body_stream(SchemeResponse& answer) {
  if (answer.file) {
    const gsize size = answer.file->size;
    const GObjectPtr<GInputStream> file(g_unix_input_stream_new(answer.file->fd.release(), TRUE));
    const GObjectPtr<GInputStream> buffered(g_buffered_input_stream_new_sized(file.get(), kFileReadSize));
    // Only the answer's bytes: a part of the file, or the file as long as it was when opened.
    return {limited_stream(buffered.get(), size), size};
  }
  // The bytes stay where they are (the answer's own, or the asset cache's) until WebKit is done.
  using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
  auto* owned =
      new Shared(answer.shared_body ? std::move(answer.shared_body)
                                    : std::make_shared<const std::vector<std::uint8_t>>(std::move(answer.body)));
  const gsize size = (*owned)->size();
  const GBytesPtr bytes(
      g_bytes_new_with_free_func((*owned)->data(), size, [](gpointer p) { delete static_cast<Shared*>(p); }, owned));
  return {GObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(bytes.get())), size};
}

// Finishes `request` with `answer`. Main thread only: WebKit must not be finished from a worker.
void finish(WebKitURISchemeRequest* request, SchemeResponse answer) {
  const auto [stream, size] = body_stream(answer);
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  // The content type also goes into the header list, or the page cannot read it.
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", answer.content_type.c_str());
  // Appending keeps repeated names as separate fields, where replacing would leave only the last.
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers `request` from any thread.
std::function<void(SchemeResponse)> answer_later(WebKitURISchemeRequest* raw_request) {
  // The request is retained because WebKit's handler returns before the answer exists.
  return [request = share_with_workers(retain(raw_request))](SchemeResponse answer) {
    // Held by a shared_ptr so that copying the posted closure copies a pointer and not the answer.
    // The closure moves the answer out, so it can run only once.
    auto shared = std::make_shared<SchemeResponse>(std::move(answer));
    post_to_main([request, shared] { finish(request.get(), std::move(*shared)); });
  };
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* serve = static_cast<const UiServer*>(data);
  // The URI is read and copied here, on the main thread, so the worker has no need to ask WebKit
  // for it.
  asset_pool().post([serve, answer = answer_later(request),
                     uri = std::string(webkit_uri_scheme_request_get_uri(request))] { answer((*serve)(uri)); });
}

// Reads the whole body before returning, and gives an empty vector when the request has none. A
// read may return fewer bytes than asked: 40,000 bytes take at least three, such as 16,384, 16,384
// and 7,232.
std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  const GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const gssize n = g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk.begin(), chunk.begin() + n);
  }
  return body;
}

// The two callbacks of one registration, kept on the heap as the scheme's user data and deleted by
// the function registered with it.
struct IpcRoute {
  bridge::Dispatch dispatch;
  TrustedView trusted;
};

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* route = static_cast<const IpcRoute*>(data);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
  const auto body = read_body(request);
  bridge::IpcRequest ipc;
  ipc.method = method ? method : "";
  if (origin) ipc.origin = origin;
  ipc.path = webkit_uri_scheme_request_get_path(request);
  ipc.content_type = type ? type : "";
  ipc.body = body;
  if (range) ipc.range = range;
  ipc.from_trusted_view = route->trusted(webkit_uri_scheme_request_get_web_view(request));
  bridge::serve_ipc(ipc, route->dispatch, answer_later(request));
}

// Secure keeps the scheme from being treated as insecure content; CORS-enabled lets pages of
// another origin send it cross-origin requests, which the two schemes need between them.
void register_secure_cors(WebKitWebContext* context, const char* scheme) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const UiServer& serve) {
  const std::string scheme(kAppScheme);
  // The cast only fits the user-data parameter: the handler reads the pointer back as const. No
  // destroy function is given, since the caller keeps ownership.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request, const_cast<UiServer*>(&serve),
                                         nullptr);
  register_secure_cors(context, scheme.c_str());
}

void register_ipc_scheme(WebKitWebContext* context, bridge::Dispatch dispatch, TrustedView trusted) {
  const std::string scheme(contract::kIpcScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_ipc_request,
                                         new IpcRoute{std::move(dispatch), std::move(trusted)},
                                         [](gpointer p) { delete static_cast<IpcRoute*>(p); });
  register_secure_cors(context, scheme.c_str());
}

}  // namespace orvela::shell
