#pragma once
// The GLib, GObject and WebKit resources of the shell, each owned by the one handle template.

#include <memory>

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include "base/handle.hpp"
#include "shell/main_thread.hpp"

namespace orvela::shell {

template <class T> using GObjectPtr = Handle<T*, g_object_unref>;
using GErrorPtr = Handle<GError*, g_error_free>;
using GCharPtr = Handle<gchar*, g_free>;
using GBytesPtr = Handle<GBytes*, g_bytes_unref>;
using GVariantPtr = Handle<GVariant*, g_variant_unref>;
using UserScriptPtr = Handle<WebKitUserScript*, webkit_user_script_unref>;
using ApplicationInfoPtr = Handle<WebKitApplicationInfo*, webkit_application_info_unref>;

inline void free_path_list(GSList* list) { g_slist_free_full(list, g_free); }
// A list of file names, each a g_malloc'd string.
using PathListPtr = Handle<GSList*, free_path_list>;

// A new reference to `object`.
template <class T> GObjectPtr<T> retain(T* object) { return GObjectPtr<T>(static_cast<T*>(g_object_ref(object))); }

// Shared between threads; the last reference is always dropped on the main thread.
template <class T> std::shared_ptr<T> share_with_workers(GObjectPtr<T> object) {
  return {object.release(), [](T* last) { post_to_main([last] { const GObjectPtr<T> dropped(last); }); }};
}

}  // namespace orvela::shell
