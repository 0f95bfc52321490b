#include "platform/paths.hpp"

#include <cstdlib>
#include <fstream>

namespace orvela {

namespace {

std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Value of `key` in a user-dirs.dirs file: KEY="$HOME/Folder" or KEY="/absolute/folder".
std::optional<fs::path> user_dir_entry(const fs::path& file, std::string_view key, const fs::path& home) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::optional<fs::path> found;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') continue;
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    if (rest.size() < 2 || rest.front() != '"') continue;
    rest.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value.push_back(rest[++i]);
      } else if (rest[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(rest[i]);
      }
    }
    if (!closed) continue;
    const std::string_view v = value;
    if (v == "$HOME") {
      found = home;
    } else if (v.starts_with("$HOME/")) {
      found = home / std::string(v.substr(6));
    } else if (v.starts_with("/")) {
      found = fs::path(std::string(v));
    }
    // A later line overrides an earlier one, as the shell that sources the file would do.
  }
  return found;
}

}  // namespace

std::optional<std::string> XdgPaths::process_env(std::string_view name) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing sets the environment once the program runs.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> XdgPaths::current_executable() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe;
}

XdgPaths::XdgPaths(std::string identifier, EnvLookup env, std::optional<fs::path> executable)
    : identifier_(std::move(identifier)), env_(std::move(env)), executable_(std::move(executable)) {}

std::expected<fs::path, std::string> XdgPaths::home() const {
  auto home = non_empty(env_("HOME"));
  if (!home) return std::unexpected(std::string("la variable HOME no esta definida"));
  return fs::path(*home);
}

std::expected<fs::path, std::string> XdgPaths::data_home() const {
  if (auto xdg = non_empty(env_("XDG_DATA_HOME")); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg);
  }
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / ".local" / "share";
}

std::expected<fs::path, std::string> XdgPaths::app_data_dir() const {
  auto base = data_home();
  if (!base) return base;
  return *base / identifier_;
}

std::expected<fs::path, std::string> XdgPaths::app_local_data_dir() const { return app_data_dir(); }

std::expected<fs::path, std::string> XdgPaths::app_cache_dir() const {
  if (auto xdg = non_empty(env_("XDG_CACHE_HOME")); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / identifier_;
  }
  auto h = home();
  if (!h) return std::unexpected(h.error());
  return *h / ".cache" / identifier_;
}

std::expected<fs::path, std::string> XdgPaths::resource_dir() const {
  if (!executable_ || !executable_->has_parent_path()) {
    return std::unexpected(std::string("no se pudo determinar la ruta del ejecutable"));
  }
  const fs::path folder = executable_->parent_path();
  if (folder == "/usr/bin") return fs::path("/usr/share") / identifier_;
  return folder;
}

std::expected<fs::path, std::string> XdgPaths::download_dir() const {
  auto h = home();
  if (!h) return std::unexpected(h.error());
  fs::path config;
  if (auto xdg = non_empty(env_("XDG_CONFIG_HOME")); xdg && fs::path(*xdg).is_absolute()) {
    config = *xdg;
  } else {
    config = *h / ".config";
  }
  if (auto dir = user_dir_entry(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR", *h)) return *dir;
  return std::unexpected(std::string("la carpeta de descargas no esta configurada (") +
                         (config / "user-dirs.dirs").string() + ")");
}

}  // namespace orvela
