#pragma once
// The built-in configuration the shell applies at start: the one window, its web view, the
// private scheme that serves the UI, and the capability table that limits which shell operations
// pages may call. Settings not listed keep GTK's and WebKit's defaults.

#include <string>
#include <string_view>
#include <vector>

namespace orvela {

// The private scheme that serves the UI, and the one origin of every UI page.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";
// The program starts on the hymn list itself: loading "/" first cost a second page load.
inline constexpr std::string_view kStartPath = "/online";

struct WindowSettings {
  std::string label;  // the name the capability table grants operations to
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true;
};

struct WebViewSettings {
  bool javascript = true;
  bool developer_tools = false;
  bool webgl = true;
  bool page_cache = true;
};

// Shell operations that pages of one window may call through the bridge.
struct Capability {
  std::string window;  // window label
  bool local = true;   // pages served by the app scheme
  std::vector<std::string> operations;

  bool grants(std::string_view operation) const;
};

struct ShellConfig {
  std::vector<WindowSettings> windows;
  WebViewSettings webview;
  std::vector<Capability> capabilities;

  // True when `operation` is granted to local content of `window`.
  bool allows(std::string_view window, std::string_view operation) const;
};

// `title` is the product's name.
ShellConfig default_shell_config(std::string title);
// Operation names that the bridge treats as shell operations (granted or not).
bool is_shell_operation(std::string_view name);

}  // namespace orvela
