#include "shell/crash_watch.hpp"

#include <chrono>
#include <utility>

namespace orvela::shell {

void CrashWatch::watch(WebKitWebView* view, Hooks hooks) {
  if (view_ && handler_ != 0) g_signal_handler_disconnect(view_, handler_);
  if (view_ && responsive_handler_ != 0) g_signal_handler_disconnect(view_, responsive_handler_);
  stop_hang_check();
  view_ = view;
  hooks_ = std::move(hooks);
  policy_ = {};
  hang_ = {};
  ending_ = false;
  handler_ = g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), this);
  responsive_handler_ = g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), this);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* gone, CrashWatch* self) {
                     if (GTK_WIDGET(self->view_) != gone) return;
                     self->stop_hang_check();
                     self->view_ = nullptr;
                     self->handler_ = 0;
                     self->responsive_handler_ = 0;
                   }),
                   this);
}

void CrashWatch::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, CrashWatch* self) {
  const bool hung = std::exchange(self->ending_, false);
  self->stop_hang_check();
  self->hang_.replaced();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && !hung) return;
  const char* uri = webkit_web_view_get_uri(view);
  const char* why =
      hung ? "not answering" : (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
  g_warning("web process of %s ended (%s)", uri ? uri : "?", why);
  if (self->policy_.crashed(screens::CrashPolicy::Clock::now()) == screens::AfterCrash::reload) {
    webkit_web_view_reload(view);
    if (self->hooks_.reloaded) self->hooks_.reloaded();
  } else if (self->hooks_.down) {
    self->hooks_.down();
  }
}

void CrashWatch::on_responsive(WebKitWebView* view, GParamSpec* /*pspec*/, CrashWatch* self) {
  const bool responsive = webkit_web_view_get_is_web_process_responsive(view) != FALSE;
  self->hang_.changed(responsive, screens::HangPolicy::Clock::now());
  if (responsive) {
    self->stop_hang_check();
    return;
  }
  if (self->hang_check_ != 0) return;
  constexpr auto kLimitMs = std::chrono::duration_cast<std::chrono::milliseconds>(screens::HangPolicy::kLimit);
  // A little past the limit, so that the check finds it reached.
  self->hang_check_ = g_timeout_add(
      static_cast<guint>(kLimitMs.count()) + 50,
      +[](gpointer data) -> gboolean {
        auto* watch = static_cast<CrashWatch*>(data);
        watch->hang_check_ = 0;
        watch->check_hang();
        return G_SOURCE_REMOVE;
      },
      self);
}

void CrashWatch::check_hang() {
  if (!view_ || !hang_.due(screens::HangPolicy::Clock::now())) return;
  const char* uri = webkit_web_view_get_uri(view_);
  g_warning("web process of %s has not answered for %lld s: ending it", uri ? uri : "?",
            static_cast<long long>(screens::HangPolicy::kLimit.count()));
  ending_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void CrashWatch::stop_hang_check() {
  if (hang_check_ == 0) return;
  g_source_remove(hang_check_);
  hang_check_ = 0;
}

void CrashWatch::retry() {
  if (!view_) return;
  policy_.retried(screens::CrashPolicy::Clock::now());
  webkit_web_view_reload(view_);
}

}  // namespace orvela::shell
