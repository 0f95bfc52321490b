#include "shell/monitors.hpp"

namespace orvela::shell {

std::vector<screens::Monitor> list_monitors(GdkDisplay* display) {
  std::vector<screens::Monitor> list;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    const char* maker = gdk_monitor_get_manufacturer(monitor);
    screens::Monitor m;
    // GDK's X11 backend gives each monitor its RandR output's name as the model; other backends
    // have no connector name, so maker and model stand in for it.
    if (maker && *maker) {
      m.model = std::string(maker) + (model ? std::string(" ") + model : std::string());
      m.connector = m.model;
    } else {
      m.connector = model ? model : "";
    }
    if (m.connector.empty()) m.connector = "#" + std::to_string(i + 1);
    m.x = area.x;
    m.y = area.y;
    m.width = area.width * scale;
    m.height = area.height * scale;
    list.push_back(std::move(m));
  }
  return list;
}

std::optional<std::size_t> monitor_of(GtkWidget* window) {
  GdkWindow* gdk_window = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdk_window) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return static_cast<std::size_t>(i);
  }
  return std::nullopt;
}

}  // namespace orvela::shell
