#include "shell/window_fit.hpp"

namespace orvela::shell {

namespace {

screens::Size work_area_of(GdkMonitor* monitor) {
  if (!monitor) return {};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.width, area.height};
}

GdkMonitor* opening_monitor(GdkDisplay* display) {
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary ? primary : gdk_display_get_monitor(display, 0);
}

void set_minimum(GtkWindow* window, screens::Size size) {
  GdkGeometry geometry{};
  geometry.min_width = size.width;
  geometry.min_height = size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// The frame the window manager drew: the outer rectangle against the inside's place and size.
screens::Frame frame_of(GdkWindow* window) {
  GdkRectangle outer;
  gdk_window_get_frame_extents(window, &outer);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  const int left = x - outer.x;
  const int top = y - outer.y;
  return {.left = left,
          .right = outer.width - gdk_window_get_width(window) - left,
          .top = top,
          .bottom = outer.height - gdk_window_get_height(window) - top};
}

void refit_framed(GtkWindow* window, const WindowSizes& configured) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
  if (!monitor) return;
  const screens::Frame frame = frame_of(gdk_window);
  const screens::Size room = work_area_of(monitor);
  set_minimum(window, screens::fit_inside(configured.minimum, room, frame));
  screens::Size now;
  gtk_window_get_size(window, &now.width, &now.height);
  const screens::Size fitted = screens::fit_inside(now, room, frame);
  if (fitted != now) gtk_window_resize(window, fitted.width, fitted.height);
  // A frame that sticks out of the work area (under a panel, past the screen's edge) comes in.
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  GdkRectangle outer;
  gdk_window_get_frame_extents(gdk_window, &outer);
  const int outer_width = fitted.width + frame.left + frame.right;
  const int outer_height = fitted.height + frame.top + frame.bottom;
  const bool outside = outer.x < area.x || outer.y < area.y || outer.x + outer_width > area.x + area.width ||
                       outer.y + outer_height > area.y + area.height;
  if (outside) gtk_window_move(window, area.x, area.y);
}

}  // namespace

void fit_window_to_monitor(GtkWindow* window, WindowSizes configured) {
  // The frame is not known yet: the work area alone, then again once the window is framed.
  const screens::Size room = work_area_of(opening_monitor(gdk_display_get_default()));
  const screens::Size opening = screens::fit_inside(configured.opening, room, {});
  set_minimum(window, screens::fit_inside(configured.minimum, room, {}));
  gtk_window_set_default_size(window, opening.width, opening.height);
  auto* wanted = new WindowSizes(configured);
  g_signal_connect_data(
      window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
        refit_framed(GTK_WINDOW(widget), *static_cast<WindowSizes*>(data));
        return FALSE;
      }),
      wanted, [](gpointer data, GClosure*) { delete static_cast<WindowSizes*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace orvela::shell
