#include "shell/gtk/gtk_window_control.hpp"

#include <string>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::gtk {
namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
constexpr const char* kThemeName = "gtk-theme-name";
constexpr std::string_view kDarkSuffix = "-dark";

}  // namespace

GtkWindowControl::GtkWindowControl(GtkWindow* window) : window_(window) {
  if (window_) g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

GtkWindowControl::~GtkWindowControl() {
  if (window_)
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkWindowControl::set_title(std::string_view title) {
  if (window_) gtk_window_set_title(window_, std::string(title).c_str());
}

void GtkWindowControl::set_theme(std::optional<desktop::Theme> theme) {
  GtkSettings* settings =
      window_ ? gtk_widget_get_settings(GTK_WIDGET(window_)) : gtk_settings_get_default();
  if (!settings) return;
  // Start from the desktop's values each time, so "light" after "dark" is not stuck on a
  // dark theme name chosen for us earlier.
  gtk_settings_reset_property(settings, kPreferDark);
  gtk_settings_reset_property(settings, kThemeName);
  if (!theme) return;
  const bool dark = *theme == desktop::Theme::Dark;
  g_object_set(settings, kPreferDark, dark ? TRUE : FALSE, nullptr);
  if (!dark) {
    // A desktop theme that is dark by name ("Adwaita-dark") ignores the preference.
    gchar* raw = nullptr;
    g_object_get(settings, kThemeName, &raw, nullptr);
    GCharPtr name(raw);
    const std::string_view current = name ? name.get() : "";
    if (current.size() > kDarkSuffix.size() && current.ends_with(kDarkSuffix))
      g_object_set(settings, kThemeName,
                   std::string(current.substr(0, current.size() - kDarkSuffix.size())).c_str(),
                   nullptr);
  }
}

void GtkWindowControl::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

}  // namespace dreva::shell::gtk
