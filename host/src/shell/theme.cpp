/*
 * Sets GTK's dark-theme preference from the desktop portal's color-scheme setting. It is a chain
 * of asynchronous D-Bus callbacks: the proxy is created, changes are subscribed to, the current
 * value is asked for, and both sources end in apply(). The main loop is not blocked meanwhile.
 */
#include "shell/theme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "shell/glib_handles.hpp"

namespace orvela::shell {

namespace {

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light; the portal may wrap it in variants.
void apply(GVariantPtr value) {
  // A value of <uint32 1> takes one turn of this loop, a bare uint32 1 none.
  while (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT)) {
    value = GVariantPtr(g_variant_get_variant(value.get()));
  }
  if (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
    // Only 1 turns dark on; 0 and 2 both turn it off.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 g_variant_get_uint32(value.get()) == 1, nullptr);
  }
}

void on_setting_changed(GDBusProxy*, gchar*, gchar* signal, GVariant* params, gpointer) {
  if (g_strcmp0(signal, "SettingChanged") != 0) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariantPtr value;
  // The & leaves ns and key pointing into params, while the variant is a new reference that
  // GVariantPtr must free.
  g_variant_get(params, "(&s&sv)", &ns, &key, value.out());
  if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
    apply(std::move(value));
  }
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
  const GVariantPtr reply(g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr));
  if (!reply) return;  // no portal: keep the GTK default
  GVariantPtr value;
  g_variant_get(reply.get(), "(v)", value.out());
  apply(std::move(value));
}

void on_proxy(GObject*, GAsyncResult* result, gpointer) {
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
  if (!proxy) return;
  // Connected before the read, so a change between the two is not lost.
  g_signal_connect(proxy, "g-signal", G_CALLBACK(on_setting_changed), nullptr);  // proxy lives with the process
  // After 2000 ms without a reply the call fails, and on_read() leaves the theme alone.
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
