#pragma once
// The two private schemes of the web view: "app" serves the embedded UI, "ipc" carries bridge calls.

#include <webkit2/webkit2.h>

#include "config/app_context.hpp"
#include "bridge/bridge.hpp"

namespace orvela::shell {

inline constexpr const char* kIpcScheme = "ipc";

using UiServer = std::function<SchemeResponse(std::string_view url)>;
// `serve` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const UiServer& serve);

struct IpcTarget {
  const ShellConfig* config;
  AppHandle* app;
  bridge::ShellOperations* shell;
};
void register_ipc_scheme(WebKitWebContext* context, IpcTarget target);

}  // namespace orvela::shell
