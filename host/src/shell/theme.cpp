#include <gio/gio.h>
#include <gtk/gtk.h>

#include "shell/theme.hpp"

namespace orvela::shell {

namespace {

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
void apply(GVariant* value) {
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (!value) return;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", g_variant_get_uint32(value) == 1,
                 nullptr);
  }
  g_variant_unref(value);
}

void on_setting_changed(GDBusProxy*, gchar*, gchar* signal, GVariant* params, gpointer) {
  if (g_strcmp0(signal, "SettingChanged") != 0) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
    apply(g_variant_new_variant(value));
  } else if (value) {
    g_variant_unref(value);
  }
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
  if (!reply) return;  // no portal: keep the GTK default
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  apply(value);
}

void on_proxy(GObject*, GAsyncResult* result, gpointer) {
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
  if (!proxy) return;
  g_signal_connect(proxy, "g-signal", G_CALLBACK(on_setting_changed), nullptr);  // proxy lives with the process
  g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                    G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, on_read, nullptr);
}

}  // namespace

void follow_desktop_color_scheme() {
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START_AT_CONSTRUCTION, nullptr,
                           "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Settings", nullptr, on_proxy, nullptr);
}

}  // namespace orvela::shell
