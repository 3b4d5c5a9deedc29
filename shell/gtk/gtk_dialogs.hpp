#pragma once
// Native GTK dialogs, modal to the window, answered through the main loop.

#include <gtk/gtk.h>

#include "shell/desktop/dialogs.hpp"

namespace dreva::shell::gtk {

/// Open and save use the native file chooser (the desktop portal where there is one), the
/// message box a GtkMessageDialog; none of them runs a nested loop.
class GtkDialogs final : public desktop::Dialogs {
 public:
  /// `parent` is the window the dialogs are modal to; it may go away before a dialog answers.
  explicit GtkDialogs(GtkWindow* parent);
  ~GtkDialogs() override;
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;

  void open(const desktop::OpenRequest& request,
            std::function<void(std::vector<std::string>)> done) override;
  void save(const desktop::SaveRequest& request,
            std::function<void(std::optional<std::string>)> done) override;
  void message(const desktop::MessageRequest& request,
               std::function<void(desktop::MessageAnswer)> done) override;

 private:
  GtkWindow* parent_ = nullptr;
};

/// A case-insensitive glob for one extension: "md" gives "*.[mM][dD]".
std::string extension_pattern(std::string_view extension);

}  // namespace dreva::shell::gtk
