// Reference for the cold-start and memory figures: the smallest WebKitGTK program that opens a
// window and loads one page: a file, or an http:// address (the built site served on loopback,
// for the memory floors). It prints "loaded" when the page has finished
// loading and then exits, or with --stay keeps running until it is stopped. With --automation
// (added by WebKitWebDriver) it stays and lets a WebDriver session drive its view, so that a
// start timed through WebDriver can be set against the program's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  const char* file = nullptr;
  int files = 0;
  bool stay = false;
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stay") == 0) {
      stay = true;
    } else if (std::strcmp(argv[i], "--automation") == 0) {
      automation = stay = true;
    } else {
      file = argv[i];
      ++files;
    }
  }
  if (files != 1) {
    std::fprintf(stderr, "usage: minimal_webview FILE.html|http://ADDRESS [--stay] [--automation]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  WebKitWebContext* context = webkit_web_context_get_default();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer v) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer w) { return WEBKIT_WEB_VIEW(w); }),
                                        v);
                     }),
                     view);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer stay) {
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     std::puts("loaded");
                     std::fflush(stdout);
                     if (!stay) gtk_main_quit();
                   }),
                   stay ? GINT_TO_POINTER(1) : nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_str_has_prefix(file, "http://") ? g_strdup(file) : g_filename_to_uri(file, nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
