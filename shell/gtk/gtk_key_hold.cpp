#include "shell/gtk/gtk_key_hold.hpp"

#include <cstdio>

namespace dreva::shell::gtk {

GtkKeyHold::GtkKeyHold(WebKitWebView* view, KeyHoldLimits limits)
    : view_(view), hold_(scheduler_, limits, [](GdkEventPtr& event) {
        // Through the window as a new event from the display: the same order of handlers
        // (page first, then the menu's accelerators) as a key typed now.
        gtk_main_do_event(event.get());
      }) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  // Before WebKit's own handlers, which would send the key to a page that cannot take it.
  for (const char* signal : {"key-press-event", "key-release-event"})
    handlers_.push_back(g_signal_connect(view_, signal, G_CALLBACK(on_key), this));
}

GtkKeyHold::~GtkKeyHold() {
  if (!view_) return;
  for (gulong id : handlers_) g_signal_handler_disconnect(view_, id);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

gboolean GtkKeyHold::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkKeyHold*>(data);
  if (!self->hold_.holding()) return FALSE;
  if (!self->hold_.hold(GdkEventPtr(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)))) &&
      !self->told_dropped_) {
    self->told_dropped_ = true;
    std::fprintf(stderr, "shell: too many keys typed before the page listened; later ones are dropped\n");
  }
  return TRUE;
}

std::string GtkKeyHold::held_text() const {
  std::string text;
  for (const GdkEventPtr& event : hold_.held()) {
    if (event->type != GDK_KEY_PRESS) continue;
    const gunichar c = gdk_keyval_to_unicode(event->key.keyval);
    if (c == 0) continue;
    char utf8[6];
    text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
  }
  return text;
}

}  // namespace dreva::shell::gtk
