#pragma once
// The window's GTK menu bar: the MenuHost of this platform.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/menu/menu_host.hpp"

namespace dreva::shell::gtk {

/// What the predefined items act on besides the window.
struct MenuBarActions {
  /// The logo of the about box when the page names an icon (the default window icon).
  RgbaIcon about_icon;
};

/// A menu bar above the window's content. Keys go to the focused content first; menu
/// accelerators run only for keys it did not handle, so a shortcut runs once. Quit (Ctrl+Q)
/// and Close Window both go through the window's close request, so unsaved text is asked about; the
/// program ends when its last window has gone.
class GtkMenuBarHost final : public MenuHost {
 public:
  /// `window` holds exactly one child (the web view). GTK may destroy the window (and the bar
  /// in it) before this host goes; the host then leaves both alone.
  GtkMenuBarHost(GtkWindow* window, MenuBarActions actions);
  ~GtkMenuBarHost() override;
  GtkMenuBarHost(const GtkMenuBarHost&) = delete;
  GtkMenuBarHost& operator=(const GtkMenuBarHost&) = delete;

  void show(const std::vector<MenuItem>& items,
            std::function<void(MenuChannel)> activated) override;

  /// The item reached through the labels of `path` (menus, then the item), or null.
  GtkMenuItem* find(std::span<const std::string> path) const;
  Result<Done> activate(std::span<const std::string> path) override;

  // One activatable entry: what it does when chosen.
  struct Slot {
    GtkMenuBarHost* host;
    std::function<void()> run;
  };

 private:
  void clear();
  GtkWidget* build_item(const MenuItem& item);
  GtkWidget* build_submenu(const std::vector<MenuItem>& items);
  void run_predefined(PredefinedKind kind);
  void show_about(const AboutItem& about);

  // Weak pointers: null once GTK has destroyed the widget.
  GtkWindow* window_;
  MenuBarActions actions_;
  GtkWidget* menu_bar_ = nullptr;
  GtkAccelGroup* accel_group_ = nullptr;
  gulong key_handler_ = 0;
  std::function<void(MenuChannel)> activated_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace dreva::shell::gtk
