#pragma once
// Ownership of GLib/GObject handles: every reference taken is released by a destructor.

#include <memory>
#include <utility>

#include <glib-object.h>

namespace orvela::shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using gobject_ptr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference on `p`.
template <class T>
gobject_ptr<T> retain(T* p) {
  return gobject_ptr<T>(p ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using gchar_ptr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using gerror_ptr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace orvela::shell
