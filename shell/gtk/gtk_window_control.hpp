#pragma once
// The window service's actions on a GTK window.

#include <gtk/gtk.h>

#include "shell/desktop/window_control.hpp"

namespace dreva::shell::gtk {

/// Title, theme and destruction of one window; does nothing once the window is gone.
class GtkWindowControl final : public desktop::WindowControl {
 public:
  explicit GtkWindowControl(GtkWindow* window);
  ~GtkWindowControl() override;
  GtkWindowControl(const GtkWindowControl&) = delete;
  GtkWindowControl& operator=(const GtkWindowControl&) = delete;

  void set_title(std::string_view title) override;
  /// Through the toolkit's dark-theme preference, which WebKit's prefers-color-scheme follows;
  /// "follow" gives the preference and the theme name back to the desktop's settings, so later
  /// changes of the desktop reach the window again.
  void set_theme(std::optional<desktop::Theme> theme) override;
  void destroy() override;

 private:
  GtkWindow* window_ = nullptr;
};

}  // namespace dreva::shell::gtk
