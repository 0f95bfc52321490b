#include "shell/single_instance.hpp"

#include <utility>

namespace orvela::shell {

SingleInstance::SingleInstance(const std::string& identifier)
    : app_(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  GErrorPtr error;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, error.out())) {
    g_warning("cannot register %s on the session bus: %s", identifier.c_str(), error ? error.get()->message : "?");
    return;
  }
  primary_ = g_application_get_is_remote(G_APPLICATION(app_.get())) == FALSE;
}

void SingleInstance::forward() {
  g_application_activate(G_APPLICATION(app_.get()));
  // The request is sent asynchronously; the process ends right after this.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_.get())))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void SingleInstance::on_start_again(std::function<void()> present) {
  present_ = std::move(present);
  g_signal_connect(app_.get(), "activate", G_CALLBACK(+[](GApplication*, SingleInstance* self) {
                     if (self->present_) self->present_();
                   }),
                   this);
}

}  // namespace orvela::shell
