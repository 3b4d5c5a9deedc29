#pragma once
// The key hold of a GTK web view: key events that reach it before its page listens.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/gtk/glib_scheduler.hpp"
#include "shell/gtk/key_event.hpp"
#include "shell/key_hold.hpp"

namespace dreva::shell::gtk {

/// Holds the presses and releases of keys that reach `view` from its creation until release(),
/// then gives them to the window again, as the display gave them: the web view, its input
/// method and the window's accelerators see them in their order, as if typed then. Connects
/// its signals in one place and disconnects them when destroyed.
class GtkKeyHold {
 public:
  GtkKeyHold(WebKitWebView* view, KeyHoldLimits limits = {});
  ~GtkKeyHold();
  GtkKeyHold(const GtkKeyHold&) = delete;
  GtkKeyHold& operator=(const GtkKeyHold&) = delete;

  /// The page listens: the held keys go to it.
  void release() { hold_.release(); }
  /// The characters of the presses held so far (test builds report them).
  std::string held_text() const;

 private:
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);

  WebKitWebView* view_ = nullptr;
  GlibScheduler scheduler_;
  KeyHold<GdkEventPtr> hold_;
  bool told_dropped_ = false;
  std::vector<gulong> handlers_;
};

}  // namespace dreva::shell::gtk
