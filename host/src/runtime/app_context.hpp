#pragma once
// The built-in, immutable description of the application: product, identifier, shell
// configuration, the embedded UI and the window icon. Built once at start, read-only afterwards.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/scheme_response.hpp"
#include "config/product.hpp"
#include "config/shell_config.hpp"

namespace orvela {

struct AppContext {
  ProductInfo product;
  std::string identifier;
  ShellConfig config;
  // Answers one request of the app scheme (a full URL); safe from any thread.
  std::function<SchemeResponse(std::string_view url)> serve_ui;
  std::span<const std::uint8_t> window_icon;  // 32x32 RGBA
};

}  // namespace orvela
