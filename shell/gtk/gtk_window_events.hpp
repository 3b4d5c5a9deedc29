#pragma once
// Where the page's window events come from: the close button and files dragged in from
// outside. The end of the web process is the window's own (it drops the page's listeners).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/events.hpp"

namespace dreva::shell::gtk {

/// Connects every signal these events need, in one place, and disconnects them when destroyed.
/// Drags that start inside the page (text, elements) stay the web view's own.
class GtkWindowEventSource {
 public:
  GtkWindowEventSource(GtkWindow* window, WebKitWebView* view, desktop::WindowEvents& events);
  ~GtkWindowEventSource();
  GtkWindowEventSource(const GtkWindowEventSource&) = delete;
  GtkWindowEventSource& operator=(const GtkWindowEventSource&) = delete;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time,
                                 gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time,
                               gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                           guint info, guint time, gpointer self);

  bool from_outside(GtkWidget* widget, GdkDragContext* context) const;
  void finish_leave();

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  desktop::WindowEvents& events_;
  std::vector<gulong> window_handlers_;
  std::vector<gulong> view_handlers_;

  // One outside drag at a time: its context, whether its paths have arrived, where it is.
  GdkDragContext* drag_ = nullptr;
  bool entered_ = false;
  bool dropping_ = false;
  desktop::Position position_;
  guint pending_leave_ = 0;
};

}  // namespace dreva::shell::gtk
