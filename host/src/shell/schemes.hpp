#pragma once
// The two private schemes of the web view: "app" serves the embedded UI, "ipc" carries bridge calls.

#include <webkit2/webkit2.h>

#include "app/core/app_context.hpp"
#include "bridge/bridge.hpp"

namespace orvela::shell {

inline constexpr const char* kIpcScheme = "ipc";

void register_asset_scheme(WebKitWebContext* context, const assets::AssetStore& store);

struct IpcTarget {
  const ShellConfig* config;
  AppHandle* app;
  bridge::ShellOperations* shell;
};
void register_ipc_scheme(WebKitWebContext* context, IpcTarget target);

}  // namespace orvela::shell
