// Build-time tool: renders the product icon as the 32x32 RGBA window icon (4,096 bytes, rows
// top to bottom). Usage: make_icon ICON_PNG OUT_RGBA
#include <cstdio>
#include <fstream>
#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon ICON_PNG OUT_RGBA\n");
    return 2;
  }
  GError* error = nullptr;
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> source(
      gdk_pixbuf_new_from_file_at_scale(argv[1], 32, 32, FALSE, &error), &g_object_unref);
  if (!source) {
    std::fprintf(stderr, "make_icon: %s\n", error ? error->message : "cannot load icon");
    return 1;
  }
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> rgba(gdk_pixbuf_add_alpha(source.get(), FALSE, 0, 0, 0),
                                                             &g_object_unref);
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_get_pixels(rgba.get());
  std::ofstream out(argv[2], std::ios::binary);
  for (int y = 0; y < 32; ++y) out.write(reinterpret_cast<const char*>(pixels + y * stride), 32 * 4);
  return out ? 0 : 1;
}
