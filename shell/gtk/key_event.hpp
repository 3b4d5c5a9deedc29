#pragma once
// Key events made by the program itself, delivered as the display delivers real ones.

#include <gtk/gtk.h>

#include <memory>

namespace dreva::shell::gtk {

struct GdkEventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
/// Owns a GdkEvent (a copy or one made by the program).
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

/// Delivers one key event of `type` (press or release) for `keyval` with the modifiers
/// `state` to `window`, which hands it to its focused content as it does a real key. Nothing
/// happens while the window is not realised.
void deliver_key_event(GtkWindow* window, GdkEventType type, guint keyval, GdkModifierType state);

}  // namespace dreva::shell::gtk
