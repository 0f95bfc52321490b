#include "shell/schemes.hpp"

#include <libsoup/soup.h>

#include "base/text.hpp"
#include "base/thread_pool.hpp"
#include "shell/gobject_ptr.hpp"

namespace orvela::shell {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Finishes `request` on the main thread with the given answer; WebKit must not be finished from
// a worker thread.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
            std::vector<std::uint8_t> body) {
  const gsize size = body.size();
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                             owned);
  gobject_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  gobject_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The content type also goes into the header list, or the page cannot read it.
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A request shared between threads; its last reference is always dropped on the main thread.
std::shared_ptr<WebKitURISchemeRequest> shared_request(WebKitURISchemeRequest* request) {
  return {static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
          [](WebKitURISchemeRequest* r) { post_to_main([r] { g_object_unref(r); }); }};
}

void on_asset_request(WebKitURISchemeRequest* raw_request, gpointer data) {
  const auto* serve = static_cast<const UiServer*>(data);
  auto request = shared_request(raw_request);
  std::string uri = webkit_uri_scheme_request_get_uri(raw_request);
  task_pool().post([serve, request, uri = std::move(uri)] {
    auto answer = std::make_shared<SchemeResponse>((*serve)(uri));
    post_to_main([request, answer] {
      finish(request.get(), answer->status, answer->content_type, answer->headers, std::move(answer->body));
    });
  });
}

const Headers& cors_headers() {
  static const Headers headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)},
                                  {"Access-Control-Allow-Methods", "POST, OPTIONS"},
                                  {"Access-Control-Allow-Headers", "Content-Type"}};
  return headers;
}

std::vector<std::uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  gobject_ptr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  std::uint8_t chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

void on_ipc_request(WebKitURISchemeRequest* raw_request, gpointer data) {
  const auto* target = static_cast<const IpcTarget*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(raw_request);
  if (method && std::string_view(method) == "OPTIONS") {
    finish(raw_request, 204, "text/plain", cors_headers(), {});
    return;
  }

  // Only pages of the app origin may call the host.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(raw_request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (!origin || std::string_view(origin) != kAppOrigin) {
    finish(raw_request, 403, "text/plain; charset=utf-8", cors_headers(), to_bytes("Origen no permitido"));
    return;
  }

  bridge::Call call;
  const std::string_view path = webkit_uri_scheme_request_get_path(raw_request);
  call.command = percent_decode(path.starts_with('/') ? path.substr(1) : path);
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  const auto body = read_body(raw_request);
  if (type && std::string_view(type) == "application/octet-stream") {
    call.bytes_payload = true;
  } else if (!body.empty()) {
    call.args = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (call.args.is_discarded()) {
      finish(raw_request, 400, "text/plain; charset=utf-8", cors_headers(),
             to_bytes("invalid args for command `" + call.command + "`: malformed JSON"));
      return;
    }
  }

  auto request = shared_request(raw_request);
  auto respond = [request](bridge::Reply reply) {
    auto shared = std::make_shared<bridge::Reply>(std::move(reply));
    post_to_main([request, shared] {
      switch (shared->kind) {
        case bridge::Reply::Kind::Json:
          finish(request.get(), 200, "application/json", cors_headers(), to_bytes(shared->text));
          break;
        case bridge::Reply::Kind::Bytes:
          finish(request.get(), 200, "application/octet-stream", cors_headers(), std::move(shared->bytes));
          break;
        case bridge::Reply::Kind::Error:
          finish(request.get(), 400, "text/plain; charset=utf-8", cors_headers(), to_bytes(shared->text));
          break;
      }
    });
  };
  bridge::dispatch(call, *target->config, "main", *target->app, *target->shell, task_pool(), std::move(respond));
}

void register_secure_cors(WebKitWebContext* context, const char* scheme) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const UiServer& serve) {
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), on_asset_request,
                                         const_cast<UiServer*>(&serve), nullptr);
  register_secure_cors(context, std::string(kAppScheme).c_str());
}

void register_ipc_scheme(WebKitWebContext* context, IpcTarget target) {
  webkit_web_context_register_uri_scheme(context, kIpcScheme, on_ipc_request, new IpcTarget(target),
                                         [](gpointer p) { delete static_cast<IpcTarget*>(p); });
  register_secure_cors(context, kIpcScheme);
}

}  // namespace orvela::shell
