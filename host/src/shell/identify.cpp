#include "shell/identify.hpp"

#include <string>
#include <vector>

#include "shell/glib_handles.hpp"
#include "shell/monitors.hpp"

namespace orvela::shell {

namespace {

constexpr guint kShowSeconds = 3;
constexpr int kSide = 360;

std::vector<GtkWidget*>& showing() {
  static std::vector<GtkWidget*> windows;
  return windows;
}
guint hide_source = 0;

void hide_all() {
  for (GtkWidget* w : showing()) gtk_widget_destroy(w);
  showing().clear();
  if (hide_source != 0) g_source_remove(hide_source);
  hide_source = 0;
}

void style(GtkWidget* widget, const char* css) {
  const GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* number_window(int number, const screens::Monitor& monitor, const GdkRectangle& area) {
  // A pop-up: the window manager neither moves it nor gives it focus.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_default_size(GTK_WINDOW(window), kSide, kSide);
  style(window, "window { background-color: #000; border: 6px solid #fff; }");
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* digits = gtk_label_new(nullptr);
  const GCharPtr big(
      g_markup_printf_escaped("<span font_weight='bold' size='160000' foreground='#ffffff'>%d</span>", number));
  gtk_label_set_markup(GTK_LABEL(digits), big.get());
  GtkWidget* name = gtk_label_new(nullptr);
  const GCharPtr small(g_markup_printf_escaped("<span size='20000' foreground='#d1d5db'>%s · %d × %d</span>",
                                               monitor.connector.c_str(), monitor.width, monitor.height));
  gtk_label_set_markup(GTK_LABEL(name), small.get());
  gtk_box_pack_start(GTK_BOX(box), digits, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_move(GTK_WINDOW(window), area.x + (area.width - kSide) / 2, area.y + (area.height - kSide) / 2);
  gtk_widget_show_all(window);
  return window;
}

}  // namespace

void identify_monitors(GdkDisplay* display) {
  hide_all();
  const auto monitors = list_monitors(display);
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, static_cast<int>(i)), &area);
    showing().push_back(number_window(static_cast<int>(i) + 1, monitors[i], area));
  }
  hide_source = g_timeout_add_seconds(
      kShowSeconds,
      [](gpointer) -> gboolean {
        hide_source = 0;
        hide_all();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace orvela::shell
