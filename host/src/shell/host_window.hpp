#pragma once
// The application window: the GTK window and its web view, built from the context, with both
// schemes, the injected bridge and the navigation rules.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/ipc.hpp"
#include "runtime/app_context.hpp"

namespace orvela::shell {

class HostWindow {
 public:
  HostWindow(const AppContext& context, bool automation) : context_(context), automation_(automation) {}
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates the window and its web view, whose calls go to `dispatch`, and loads the root page.
  // Main thread.
  void open(bridge::Dispatch dispatch);

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }

 private:
  WebKitWebContext* create_context(bridge::Dispatch dispatch);
  WebKitSettings* create_settings() const;

  const AppContext& context_;
  bool automation_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace orvela::shell
