#include "shell/gtk/gtk_window_events.hpp"

namespace dreva::shell::gtk {
namespace {

constexpr const char* kUriList = "text/uri-list";

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string(kUriList); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_atom()) return true;
  return false;
}

}  // namespace

GtkWindowEventSource::GtkWindowEventSource(GtkWindow* window, WebKitWebView* view,
                                           desktop::WindowEvents& events)
    : window_(window), view_(view), events_(events) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  window_handlers_.push_back(
      g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this));
  // Connected without AFTER, so these run before WebKit's own handlers and can keep a drag
  // from outside away from the page.
  view_handlers_.push_back(
      g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this));
  view_handlers_.push_back(g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this));
  view_handlers_.push_back(g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this));
  view_handlers_.push_back(
      g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data), this));
}

GtkWindowEventSource::~GtkWindowEventSource() {
  if (pending_leave_) g_source_remove(pending_leave_);
  if (window_) {
    for (gulong id : window_handlers_) g_signal_handler_disconnect(window_, id);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  if (view_) {
    for (gulong id : view_handlers_) g_signal_handler_disconnect(view_, id);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

gboolean GtkWindowEventSource::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // TRUE keeps the window: the page was asked and destroys it itself when it agrees.
  return static_cast<GtkWindowEventSource*>(self)->events_.close_requested() ? FALSE : TRUE;
}

bool GtkWindowEventSource::from_outside(GtkWidget* widget, GdkDragContext* context) const {
  // A drag of this program has a source widget; one from another program has none.
  return gtk_drag_get_source_widget(context) == nullptr && offers_uri_list(context) &&
         widget == GTK_WIDGET(view_);
}

gboolean GtkWindowEventSource::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x,
                                              gint y, guint time, gpointer data) {
  auto* self = static_cast<GtkWindowEventSource*>(data);
  if (!self->from_outside(widget, context)) return FALSE;
  if (self->pending_leave_) {
    // GTK sends a leave before every drop and between widgets; a motion right after it means
    // the drag is still here.
    g_source_remove(self->pending_leave_);
    self->pending_leave_ = 0;
  }
  self->position_ = {static_cast<double>(x), static_cast<double>(y)};
  if (self->drag_ != context) {
    self->drag_ = context;
    self->entered_ = false;
    self->dropping_ = false;
    // The paths arrive in drag-data-received, which then sends the enter event.
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
  } else if (self->entered_) {
    self->events_.drag_over(self->position_);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void GtkWindowEventSource::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint,
                                         gpointer data) {
  auto* self = static_cast<GtkWindowEventSource*>(data);
  if (context != self->drag_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (self->pending_leave_) return;
  // Decided on the next turn of the loop: a drop that follows cancels it.
  self->pending_leave_ = g_idle_add(
      +[](gpointer d) -> gboolean {
        auto* s = static_cast<GtkWindowEventSource*>(d);
        s->pending_leave_ = 0;
        if (!s->dropping_) s->finish_leave();
        return G_SOURCE_REMOVE;
      },
      self);
}

void GtkWindowEventSource::finish_leave() {
  const bool entered = entered_;
  drag_ = nullptr;
  entered_ = false;
  dropping_ = false;
  if (entered) events_.drag_leave();
}

gboolean GtkWindowEventSource::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x,
                                            gint y, guint time, gpointer data) {
  auto* self = static_cast<GtkWindowEventSource*>(data);
  if (!self->from_outside(widget, context)) return FALSE;
  if (self->pending_leave_) {
    g_source_remove(self->pending_leave_);
    self->pending_leave_ = 0;
  }
  self->drag_ = context;
  self->dropping_ = true;
  self->position_ = {static_cast<double>(x), static_cast<double>(y)};
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

void GtkWindowEventSource::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                        GtkSelectionData* selection, guint, guint time,
                                        gpointer data) {
  auto* self = static_cast<GtkWindowEventSource*>(data);
  if (context != self->drag_) return;
  // The data was asked for by us, not by WebKit, which must not see it.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  if (gtk_selection_data_get_length(selection) > 0) {
    const auto* bytes = gtk_selection_data_get_data(selection);
    paths = desktop::paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes),
                         static_cast<std::size_t>(gtk_selection_data_get_length(selection))));
  }
  if (self->dropping_) {
    if (!self->entered_) self->events_.drag_enter(paths, self->position_);
    self->events_.drag_drop(paths, self->position_);
    gtk_drag_finish(context, TRUE, FALSE, time);
    self->drag_ = nullptr;
    self->entered_ = false;
    self->dropping_ = false;
    return;
  }
  if (!self->entered_) {
    self->entered_ = true;
    self->events_.drag_enter(paths, self->position_);
  }
}

}  // namespace dreva::shell::gtk
