#pragma once
// The application window: the GTK window and its web view, built from the context, with both
// schemes, the injected bridge and the navigation rules. A page whose web process dies loads
// again where it was; the program's own messages show over it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/ipc.hpp"
#include "runtime/app_context.hpp"
#include "shell/crash_watch.hpp"
#include "shell/notices.hpp"

namespace orvela::shell {

class HostWindow {
 public:
  HostWindow(const AppContext& context, bool automation) : context_(context), automation_(automation) {}
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates the window and its web view, whose calls go to `dispatch`, and loads the root page.
  // Main thread.
  void open(bridge::Dispatch dispatch);

  // Shows the window on top, out of the task bar if it was minimised.
  void present() {
    if (window_) gtk_window_present(GTK_WINDOW(window_));
  }

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  Notices& notices() { return notices_; }

 private:
  WebKitWebContext* create_context(bridge::Dispatch dispatch);
  WebKitSettings* create_settings() const;
  void watch_crashes();

  const AppContext& context_;
  bool automation_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Notices notices_;
  CrashWatch crashes_;
};

}  // namespace orvela::shell
