#pragma once
// A GTK window holding one WebKit web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/settings.hpp"
#include "shell/window.hpp"

namespace dreva::shell::gtk {

/// The GTK implementation of Window; GTK owns the widgets, destroyed with the window.
class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(const WindowSettings& settings, WebKitWebContext* context);
  ~GtkShellWindow() override;
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  std::string_view label() const override { return label_; }
  std::string title() const override;
  void set_title(std::string_view title) override;
  WindowSize inner_size() const override;
  void close() override;
  void evaluate_script(std::string_view script,
                       std::function<void(Result<std::string>)> done) override;
  void save_snapshot(std::string path, std::function<void(Result<Done>)> done) override;
  void set_console_to_stdout(bool on) override;

  GtkWindow* widget() const { return window_; }
  /// The web view, for the services that connect to its signals; null once destroyed.
  WebKitWebView* web_view() const { return view_; }
  /// Starts loading the app URL of `page`.
  void load_app_page(std::string_view page);
  void set_icon(GdkPixbuf* icon);
  /// Shows the window as its settings say.
  void present(const WindowSettings& settings);

 private:
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace dreva::shell::gtk
