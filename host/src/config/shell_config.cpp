#include "config/shell_config.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace orvela {

bool Capability::grants(std::string_view operation) const {
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

bool ShellConfig::allows(std::string_view window, std::string_view operation) const {
  return std::any_of(capabilities.begin(), capabilities.end(),
                     [&](const Capability& c) { return c.local && c.window == window && c.grants(operation); });
}

namespace {

void add_group(std::vector<std::string>& out, std::string_view group, std::initializer_list<std::string_view> ops) {
  for (const auto op : ops) out.push_back(std::string(group) + ":" + std::string(op));
}

std::vector<std::string> granted_operations() {
  std::vector<std::string> ops;
  add_group(ops, "event", {"emit", "emit_to", "listen", "unlisten"});
  add_group(ops, "dialog", {"open", "save"});
  add_group(ops, "app",
            {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
             "shell_version", "version"});
  add_group(ops, "window",
            {"title",
             "theme",
             "inner_size",
             "outer_size",
             "inner_position",
             "outer_position",
             "scale_factor",
             "current_monitor",
             "primary_monitor",
             "available_monitors",
             "monitor_from_point",
             "cursor_position",
             "is_always_on_top",
             "is_closable",
             "is_decorated",
             "is_enabled",
             "is_focused",
             "is_fullscreen",
             "is_maximizable",
             "is_maximized",
             "is_minimizable",
             "is_minimized",
             "is_resizable",
             "is_visible",
             "get_all_windows",
             "internal_toggle_maximize",
             "activity_name",
             "scene_identifier"});
  add_group(ops, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  add_group(ops, "path",
            {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  add_group(ops, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
  add_group(ops, "menu",
            {"new",
             "append",
             "prepend",
             "insert",
             "remove",
             "remove_at",
             "items",
             "get",
             "popup",
             "create_default",
             "set_as_app_menu",
             "set_as_window_menu",
             "text",
             "set_text",
             "is_enabled",
             "set_enabled",
             "set_accelerator",
             "set_as_windows_menu_for_nsapp",
             "set_as_help_menu_for_nsapp",
             "is_checked",
             "set_checked",
             "set_icon"});
  add_group(ops, "tray",
            {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
             "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click", "set_icon_with_as_template"});
  add_group(ops, "resources", {"close"});
  return ops;
}

}  // namespace

ShellConfig default_shell_config(std::string title) {
  ShellConfig config;
  WindowSettings main;
  main.label = "main";
  main.title = std::move(title);
  // Never smaller than the size it opens at, unless the monitor's work area cannot hold that
  // with the title bar (the shell fits both to it).
  main.width = main.min_width = 1280;
  main.height = main.min_height = 720;
  config.windows.push_back(main);
  config.capabilities.push_back({"main", true, granted_operations()});
  return config;
}

bool is_shell_operation(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kGroups = {
      "event:", "dialog:", "app:",  "window:",    "webview:", "path:",
      "image:", "menu:",   "tray:", "resources:", "fs:",      "shell:"};
  return std::ranges::any_of(kGroups, [&](std::string_view g) { return name.starts_with(g); });
}

}  // namespace orvela
