#pragma once
// Per-user directories after the XDG conventions, with no GTK: the shell hands these to
// AppHandle, and tests point them at temporary folders through the environment.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvela {

namespace fs = std::filesystem;

class XdgPaths {
 public:
  using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

  // The process environment.
  static std::optional<std::string> process_env(std::string_view name);
  // /proc/self/exe resolved.
  static std::optional<fs::path> current_executable();

  explicit XdgPaths(std::string identifier, EnvLookup env = &process_env,
                    std::optional<fs::path> executable = current_executable());

  // $XDG_DATA_HOME (when absolute) or ~/.local/share, followed by the identifier.
  std::expected<fs::path, std::string> app_data_dir() const;
  // Same folder as app_data_dir on Linux.
  std::expected<fs::path, std::string> app_local_data_dir() const;
  // $XDG_CACHE_HOME (when absolute) or ~/.cache, followed by the identifier.
  std::expected<fs::path, std::string> app_cache_dir() const;
  // /usr/share/<identifier> for an executable installed in /usr/bin, else its own folder.
  std::expected<fs::path, std::string> resource_dir() const;
  // XDG_DOWNLOAD_DIR of user-dirs.dirs; no fallback.
  std::expected<fs::path, std::string> download_dir() const;

 private:
  std::expected<fs::path, std::string> home() const;
  std::expected<fs::path, std::string> data_home() const;

  std::string identifier_;
  EnvLookup env_;
  std::optional<fs::path> executable_;
};

}  // namespace orvela
