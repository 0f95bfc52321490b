#include "shell/crash_watch.hpp"

#include <utility>

namespace orvela::shell {

void CrashWatch::watch(WebKitWebView* view, Hooks hooks) {
  if (view_ && handler_ != 0) g_signal_handler_disconnect(view_, handler_);
  view_ = view;
  hooks_ = std::move(hooks);
  policy_ = {};
  handler_ = g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), this);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* gone, CrashWatch* self) {
                     if (GTK_WIDGET(self->view_) != gone) return;
                     self->view_ = nullptr;
                     self->handler_ = 0;
                   }),
                   this);
}

void CrashWatch::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, CrashWatch* self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* uri = webkit_web_view_get_uri(view);
  g_warning("web process of %s ended (%s)", uri ? uri : "?",
            reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
  if (self->policy_.crashed(screens::CrashPolicy::Clock::now()) == screens::AfterCrash::reload) {
    webkit_web_view_reload(view);
    if (self->hooks_.reloaded) self->hooks_.reloaded();
  } else if (self->hooks_.down) {
    self->hooks_.down();
  }
}

void CrashWatch::retry() {
  if (!view_) return;
  policy_.retried(screens::CrashPolicy::Clock::now());
  webkit_web_view_reload(view_);
}

}  // namespace orvela::shell
