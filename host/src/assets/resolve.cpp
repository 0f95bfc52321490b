#include "assets/resolve.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "base/text.hpp"

namespace orvela::assets {

namespace {

bool ends_with(std::string_view s, std::string_view tail) { return s.ends_with(tail); }

std::string to_key(std::string_view candidate) {
  if (candidate.starts_with('/')) return std::string(candidate);
  std::string key = "/";
  key.append(candidate);
  return key;
}

bool starts_with_bytes(std::span<const std::uint8_t> b, std::string_view sig, std::size_t at = 0) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

bool istarts_with(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// Markup that only an HTML document (or fragment) starts with. A doctype is not taken as a
// marker, so a page served for a script address keeps the type of the address asked for.
bool looks_like_html(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  text.remove_prefix(i);
  static constexpr std::array<std::string_view, 16> kTags = {"<html", "<head",  "<script", "<iframe", "<h1",    "<div",
                                                             "<font", "<table", "<a",      "<style",  "<title", "<b",
                                                             "<body", "<br",    "<p",      "<!--"};
  return std::ranges::any_of(kTags, [text](std::string_view tag) {
    if (!istarts_with(text, tag) || text.size() == tag.size()) return false;
    const char next = text[tag.size()];
    return next == ' ' || next == '>';
  });
}

std::string_view sniff(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(b, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with_bytes(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with_bytes(b, "GIF87a"sv) || starts_with_bytes(b, "GIF89a"sv)) return "image/gif";
  if (starts_with_bytes(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(b, "RIFF"sv) && starts_with_bytes(b, "WAVE"sv, 8)) return "audio/x-wav";
  if (starts_with_bytes(b, "BM"sv) && b.size() > 14) return "image/bmp";
  if (starts_with_bytes(b, "wOF2"sv) || starts_with_bytes(b, "wOFF"sv)) return "application/font-woff";
  if (starts_with_bytes(b, "\x00\x01\x00\x00\x00"sv)) return "application/font-sfnt";
  if (starts_with_bytes(b, "OTTO"sv)) return "application/font-sfnt";
  if (starts_with_bytes(b, "ID3"sv)) return "audio/mpeg";
  if (starts_with_bytes(b, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(b, "fLaC"sv)) return "audio/x-flac";
  if (starts_with_bytes(b, "ftyp"sv, 4)) return "video/mp4";
  if (starts_with_bytes(b, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
  if (starts_with_bytes(b, "%PDF"sv)) return "application/pdf";
  if (starts_with_bytes(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(b, "\x1F\x8B"sv)) return "application/gzip";
  if (starts_with_bytes(b, "\177ELF"sv)) return "application/x-executable";
  if (starts_with_bytes(b, "\0asm"sv)) return "application/wasm";
  const std::string_view text(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 64));
  if (text.starts_with("<?xml")) return "text/xml";
  if (text.starts_with("#!")) return "text/x-shellscript";
  if (looks_like_html(text)) return "text/html";
  return {};
}

std::string_view by_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 18> kTable = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      // Word timings are text; labelled as a page they would render as one of the app origin.
      {"srt", "text/plain; charset=utf-8"},
      {"", "text/html"},
  }};
  for (const auto& row : kTable) {
    if (!row.ext.empty() && row.ext == ext) return row.type;
  }
  return "text/html";
}

}  // namespace

Resolution resolveAsset(const AssetStore& store, std::string_view request_path) {
  std::string_view raw = request_path;
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string p = utf8_lossy(percent_decode(raw));
  if (p.empty()) {
    p = "index.html";
  } else if (p.front() == '/') {
    p.erase(0, 1);
  }

  Resolution result;
  result.path = p;
  const std::array<std::string, 4> candidates = {p, p + ".html", p + "/index.html", "index.html"};
  for (const auto& candidate : candidates) {
    auto key = to_key(candidate);
    if (auto bytes = store.get_shared(key)) {
      result.found = true;
      if (ends_with(key, ".html")) {
        const std::string_view as_text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!is_valid_utf8(as_text)) {
          const auto repaired = utf8_lossy(as_text);
          bytes = std::make_shared<const Bytes>(repaired.begin(), repaired.end());
        }
      }
      result.key = std::move(key);
      result.body = std::move(bytes);
      return result;
    }
  }
  return result;
}

std::string contentTypeFor(std::span<const std::uint8_t> bytes, std::string_view path) {
  if (!path.ends_with(".svg")) {
    const auto sniffed = sniff(bytes);
    if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  }
  return std::string(by_extension(path));
}

SchemeResponse serve_asset(const AssetStore& store, std::string_view url) {
  const auto cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  const std::string_view path = url.starts_with(kAppOrigin) ? url.substr(kAppOrigin.size()) : std::string_view{};

  auto resolution = resolveAsset(store, path);
  SchemeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
  if (resolution.found) {
    response.status = 200;
    response.content_type = contentTypeFor(*resolution.body, resolution.path);
    response.shared_body = std::move(resolution.body);
  } else {
    response.status = 500;
    response.content_type = "text/plain";
    const std::string text = "asset not found: " + resolution.path;
    response.body.assign(text.begin(), text.end());
  }
  return response;
}

}  // namespace orvela::assets
