// Build-time tool for the product icon.
//   make_icon ICON OUT_RGBA          the 32x32 RGBA window icon (4,096 bytes, rows top to bottom)
//   make_icon --png SIZE ICON OUT    a SIZE x SIZE PNG for the desktop icon theme
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

Pixbuf load(const char* file, int size) {
  GError* error = nullptr;
  Pixbuf pixbuf(gdk_pixbuf_new_from_file_at_scale(file, size, size, FALSE, &error), &g_object_unref);
  if (!pixbuf) {
    std::fprintf(stderr, "make_icon: %s\n", error ? error->message : "cannot load icon");
    std::exit(1);
  }
  return Pixbuf(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0), &g_object_unref);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--png") {
    const auto icon = load(argv[3], std::atoi(argv[2]));
    GError* error = nullptr;
    if (!gdk_pixbuf_save(icon.get(), argv[4], "png", &error, nullptr)) {
      std::fprintf(stderr, "make_icon: %s\n", error ? error->message : "cannot save icon");
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon ICON OUT_RGBA | make_icon --png SIZE ICON OUT\n");
    return 2;
  }
  const auto rgba = load(argv[1], 32);
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_get_pixels(rgba.get());
  std::ofstream out(argv[2], std::ios::binary);
  for (int y = 0; y < 32; ++y) out.write(reinterpret_cast<const char*>(pixels + y * stride), 32 * 4);
  return out ? 0 : 1;
}
