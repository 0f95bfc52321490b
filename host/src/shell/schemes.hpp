#pragma once
// The two private schemes of the web view: "app" serves the embedded UI, "ipc" carries bridge
// calls. Both only move requests and responses between WebKit and the GTK-free code.

#include <functional>
#include <string_view>

#include <webkit2/webkit2.h>

#include "base/scheme_response.hpp"
#include "bridge/ipc.hpp"

namespace orvela::shell {

using UiServer = std::function<SchemeResponse(std::string_view url)>;
// Whether calls from this web view may reach the host.
using TrustedView = std::function<bool(WebKitWebView*)>;

// Each request is answered on the asset pool. `serve` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const UiServer& serve);
// Each request is read on the main thread and handed to `dispatch` there; requests from views that
// `trusted` refuses are answered without it.
void register_ipc_scheme(WebKitWebContext* context, bridge::Dispatch dispatch, TrustedView trusted);

}  // namespace orvela::shell
