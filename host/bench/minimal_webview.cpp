// Reference for the cold-start and memory figures: the smallest WebKitGTK program that opens a
// window and loads one static page from disk. It prints "loaded" when the page has finished
// loading and then exits, or with --stay keeps running until it is stopped.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  const bool stay = argc == 3 && std::strcmp(argv[2], "--stay") == 0;
  if (argc != 2 && !stay) {
    std::fprintf(stderr, "usage: minimal_webview FILE.html [--stay]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) return 101;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer stay) {
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     std::puts("loaded");
                     std::fflush(stdout);
                     if (!stay) gtk_main_quit();
                   }),
                   stay ? GINT_TO_POINTER(1) : nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
