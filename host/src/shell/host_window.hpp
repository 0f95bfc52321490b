#pragma once
// The application window: GTK window, web view, schemes, bridge injection, events and dialogs.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_context.hpp"
#include "config/app_handle.hpp"
#include "bridge/bridge.hpp"

namespace orvela::shell {

class HostWindow final : public AppHandle, public bridge::ShellOperations {
 public:
  HostWindow(const AppContext& context, bool automation);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates the window and its web view and loads the root page. Main thread.
  void open();

  // AppHandle
  std::expected<fs::path, std::string> app_data_dir() const override;
  std::expected<fs::path, std::string> app_local_data_dir() const override;
  std::expected<fs::path, std::string> resource_dir() const override;
  std::expected<fs::path, std::string> download_dir() const override;
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override;

  // bridge::ShellOperations
  bool handle(const bridge::Call& call, bridge::Responder respond) override;

 private:
  WebKitWebContext* create_context();
  void deliver(const std::string& event, const nlohmann::ordered_json& payload);
  void open_dialog(const nlohmann::json& options, bridge::Responder respond);

  const AppContext& context_;
  bool automation_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bridge::EventHub events_;
};

// Follows the desktop's light or dark preference (desktop portal), now and when it changes.
void follow_desktop_color_scheme();

}  // namespace orvela::shell
