#pragma once
// What a host command sees of the application: the per-user directories and the event channel.
// The shell implements it over GTK; tests implement it with temporary folders and a recorder.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvela {

namespace fs = std::filesystem;

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Each fails with the path service's own error text.
  virtual std::expected<fs::path, std::string> app_data_dir() const = 0;
  virtual std::expected<fs::path, std::string> app_local_data_dir() const = 0;
  virtual std::expected<fs::path, std::string> resource_dir() const = 0;
  virtual std::expected<fs::path, std::string> download_dir() const = 0;

  // Delivers `payload` to every page listener of `event`. Safe from any thread.
  virtual std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
};

}  // namespace orvela
