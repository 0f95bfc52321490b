// Request paths on the app scheme: percent-decoding, the fallback order of resolveAsset, the
// content type and the whole answer of serve_asset, for any bytes the web view might pass.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "assets/resolve.hpp"

namespace {

using namespace orvela::assets;
using orvela::percent_decode;

// Aborts instead of using assert, so the checks also run in builds with NDEBUG and a failure ends
// the run as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Built on first use and only read afterwards, so one input cannot affect the next. The keys cover
// the exact, ".html" and "/index.html" forms, a non-ASCII name, a name with a space and a body
// that is not UTF-8.
const AssetStore& store() {
  static const AssetStore s = AssetStore::from_files(
      {
          {"/index.html", bytes_of("<!DOCTYPE html><html>root</html>")},
          {"/online/index.html", bytes_of("<html>list</html>")},
          {"/online/12/index.html", bytes_of("<html>hymn 12</html>")},
          {"/online/12/_payload.json", bytes_of("[12]")},
          {"/docs.html", bytes_of("<p>docs</p>")},
          {"/data/himnos.json", bytes_of("[]")},
          {"/srt/1.srt", bytes_of("1\n00:00:00,000 --> 00:00:01,000\nSanto\n")},
          {"/caf\xC3\xA9/index.html", bytes_of("<b>utf-8 key</b>")},
          {"/a b.html", bytes_of("<p>space</p>")},
          {"/broken.html", bytes_of("\xFF\xFE<html>not utf-8 \xC3</html>")},
          {"/icon.png", bytes_of("\x89PNG\r\n\x1A\n....")},
          {"/sw.js", bytes_of("self.x=1")},
      },
      1);
  return s;
}

// Valid text comes back unchanged from the lossy conversion; a malformed sequence would be
// replaced, and the two would differ.
bool is_utf8(std::string_view text) { return orvela::utf8_lossy(text) == text; }

std::string key_of(std::string_view candidate) {
  return candidate.starts_with('/') ? std::string(candidate) : "/" + std::string(candidate);
}

void check_percent_decode(std::string_view in) {
  const std::string decoded = percent_decode(in);
  // An escape turns three characters into one byte, so decoding may shrink the text but not
  // lengthen it.
  check(decoded.size() <= in.size());
  if (in.find('%') == std::string_view::npos) check(decoded == in);
  // Every byte escaped, in both letter cases, decodes back to the input.
  static constexpr char kHex[] = "0123456789abcdef0123456789ABCDEF";
  std::string escaped;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<unsigned char>(in[i]);
    // Odd positions take the upper-case half of kHex: '/' (0x2F) is written "%2f" at index 0 and
    // "%2F" at index 1.
    const int upper = (i % 2) * 16;
    escaped += '%';
    escaped += kHex[upper + (b >> 4)];
    escaped += kHex[upper + (b & 15)];
  }
  check(percent_decode(escaped) == in);
}

void check_resolution(std::string_view in) {
  const Resolution r = resolveAsset(store(), in);
  check(r.found);  // "/index.html" is always there
  check(is_utf8(r.path));
  // The fallback order, rebuilt from the path the resolver reports. For "/online/12" the first two
  // keys are absent from the store and the third, "/online/12/index.html", must be the one chosen.
  const std::string candidates[] = {key_of(r.path), key_of(r.path + ".html"),
                                    key_of(r.path + "/index.html"), "/index.html"};
  bool seen = false;
  for (const auto& c : candidates) {
    if (c == r.key) {
      seen = true;
      // Later candidates may exist as well, as "/index.html" does, so nothing after the match is
      // checked.
      break;
    }
    check(!store().get(c).has_value());  // an earlier candidate would have won
  }
  check(seen);
  const auto stored = store().get(r.key);
  check(stored.has_value());
  // A page may differ from its stored bytes, since "/broken.html" is stored as invalid UTF-8 yet
  // must be served as valid text. Other files must match byte for byte.
  if (r.key.ends_with(".html")) {
    const std::string_view text(reinterpret_cast<const char*>(r.body->data()), r.body->size());
    check(is_utf8(text));
  } else {
    check(*stored == *r.body);
  }
}

void check_answer(std::string_view in) {
  const orvela::SchemeResponse a = serve_asset(store(), "app://localhost" + std::string(in));
  // Even an unknown path gets 200, because resolution ends at "/index.html".
  check(a.status == 200);
  check(!a.content_type.empty());
  bool cors = false;
  for (const auto& [name, value] : a.headers) {
    cors = cors || (name == "Access-Control-Allow-Origin" && value == orvela::kAppOrigin);
  }
  check(cors);
  const orvela::SchemeResponse other = serve_asset(store(), in);  // whatever the URL's origin
  check(other.status == 200);
}

// The same input serves as both body and path, so content and extension are varied together.
void check_content_type(std::string_view in) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(in.data()),
                                            in.size());
  const std::string type = contentTypeFor(bytes, in);
  check(!type.empty());
  // A header value: printable ASCII (a parameter such as "; charset=utf-8" brings a space), trimmed.
  for (char c : type) check(c >= ' ' && c < 0x7F);
  check(type.front() != ' ' && type.back() != ' ');
  // The ".svg" extension must decide the type, whatever the bytes look like.
  check(contentTypeFor(bytes, "/logo.svg") == "image/svg+xml");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  check_percent_decode(in);
  check_resolution(in);
  check_answer(in);
  check_content_type(in);
  return 0;
}
