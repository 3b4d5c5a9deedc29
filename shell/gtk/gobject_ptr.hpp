#pragma once
// Owning pointers for GObject and GLib resources.

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace dreva::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes ownership of a new (or already referenced) GObject reference.
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

/// Owns memory allocated by GLib (g_malloc, g_strdup).
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

/// Owns a GError.
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

/// Owns a GBytes reference.
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace dreva::shell::gtk
