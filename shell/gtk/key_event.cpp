/*
 * Fills in a GDK key event by hand and passes it to GTK's event handling before returning, without
 * the display's queue.
 */
#include "shell/gtk/key_event.hpp"

namespace dreva::shell::gtk {

void deliver_key_event(GtkWindow* window, GdkEventType type, guint keyval, GdkModifierType state) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window));
  if (!target) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  GdkEventPtr event(gdk_event_new(type));
  // gdk_event_free drops the event's reference to its window, so the event needs one of its own.
  event->key.window = GDK_WINDOW(g_object_ref(target));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  // The first keymap entry is used; a keyval without entries gets keycode and group 0.
  event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
  event->key.group = count > 0 ? static_cast<guint8>(keys[0].group) : 0;
  g_free(keys);
  if (keyboard) gdk_event_set_device(event.get(), keyboard);
  gtk_main_do_event(event.get());
}

}  // namespace dreva::shell::gtk
