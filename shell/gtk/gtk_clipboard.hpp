#pragma once
// The system clipboard of a GTK window's display.

#include <gtk/gtk.h>

#include "shell/desktop/clipboard.hpp"

namespace dreva::shell::gtk {

/// Reads the CLIPBOARD selection through GTK's asynchronous requests: the main loop runs on
/// while the owner answers (or GTK gives up on it).
class GtkClipboardReader final : public desktop::Clipboard {
 public:
  explicit GtkClipboardReader(GtkWidget* widget);
  void read_image(std::function<void(desktop::ClipboardImage)> done) override;

 private:
  // GTK's own, for the life of the display.
  GtkClipboard* clipboard_;
};

}  // namespace dreva::shell::gtk
