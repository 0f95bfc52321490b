#pragma once
// The built-in, immutable description of the application: product, window, web view, security,
// capability table, embedded UI files and window icon. Built once at start, read-only afterwards.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/scheme_response.hpp"

namespace orvela {

// The private scheme that serves the UI, and the one origin of every UI page.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  static SemVer parse(std::string_view text);  // "2.1.0"; throws on malformed text
  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

struct ProductInfo {
  std::string name;
  SemVer version;
  std::string description;
  std::string package_name;
};

struct WindowSettings {
  std::string label;
  std::string url;  // start page of the UI, addressed as the root of the app scheme
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, fullscreen = false, maximized = false, visible = true, focus = true;
  bool transparent = false, always_on_top = false, skip_taskbar = false;
};

struct WebViewSettings {
  bool javascript = true;
  bool developer_tools = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
  bool webgl = true, web_audio = true, page_cache = true;
  bool file_drop = true;
};

struct SecuritySettings {
  std::string csp;      // empty: no policy
  std::string dev_csp;  // empty: no policy
  bool isolation = false;
  bool freeze_prototype = false;
  bool global_bridge_alias = false;
};

// Shell operations that pages of one window may call through the bridge.
struct Capability {
  std::string identifier;
  std::string window;  // window label
  bool local = true;   // pages served by the app scheme
  std::vector<std::string> operations;

  bool grants(std::string_view operation) const;
};

struct ShellConfig {
  std::vector<WindowSettings> windows;
  WebViewSettings webview;
  SecuritySettings security;
  std::vector<Capability> capabilities;
  std::string dev_url;  // development UI server

  // True when `operation` is granted to local content of `window`.
  bool allows(std::string_view window, std::string_view operation) const;
};

struct AppContext {
  ProductInfo product;
  std::string identifier;
  ShellConfig config;
  // Answers one request of the app scheme (a full URL); safe from any thread.
  std::function<SchemeResponse(std::string_view url)> serve_ui;
  std::span<const std::uint8_t> window_icon;  // 32x32 RGBA
};

ProductInfo default_product_info();
ShellConfig default_shell_config();
// Operation names that the bridge recognises as shell operations (granted or not).
bool is_shell_operation(std::string_view name);

}  // namespace orvela
