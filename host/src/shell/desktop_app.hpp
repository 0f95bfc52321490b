#pragma once
// What host commands see of the desktop program: the per-user folders after XDG and the event
// channel to the page.

#include "platform/paths.hpp"
#include "runtime/app_handle.hpp"
#include "shell/event_channel.hpp"

namespace orvela::shell {

class DesktopApp final : public AppHandle {
 public:
  DesktopApp(std::string identifier, EventChannel& events) : paths_(std::move(identifier)), events_(events) {}

  std::expected<fs::path, std::string> app_data_dir() const override { return paths_.app_data_dir(); }
  std::expected<fs::path, std::string> app_local_data_dir() const override { return paths_.app_local_data_dir(); }
  std::expected<fs::path, std::string> resource_dir() const override { return paths_.resource_dir(); }
  std::expected<fs::path, std::string> download_dir() const override { return paths_.download_dir(); }
  std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    return events_.emit(event, payload);
  }

 private:
  XdgPaths paths_;
  EventChannel& events_;
};

}  // namespace orvela::shell
