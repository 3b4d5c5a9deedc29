#include "shell/gtk/gtk_window.hpp"

#include <cairo.h>

#include <memory>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/schemes.hpp"

namespace dreva::shell::gtk {
namespace {

// Hands a callback through a C callback's user data; the receiver takes it back exactly once.
template <typename Callback>
gpointer pass(Callback callback) {
  return std::make_unique<Callback>(std::move(callback)).release();
}

template <typename Callback>
std::unique_ptr<Callback> take(gpointer user_data) {
  return std::unique_ptr<Callback>(static_cast<Callback*>(user_data));
}

using ScriptDone = std::function<void(Result<std::string>)>;
using SnapshotDone = std::pair<std::string, std::function<void(Result<Done>)>>;

void on_script_finished(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto done = take<ScriptDone>(user_data);
  GError* raw_error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error);
  if (!value) {
    GErrorPtr error(raw_error);
    (*done)(Error{error ? error->message : "script failed"});
    return;
  }
  auto owned_value = adopt(value);
  GCharPtr json(jsc_value_to_json(value, 0));
  (*done)(std::string(json ? json.get() : "null"));
}

void on_snapshot_finished(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto request = take<SnapshotDone>(user_data);
  GError* raw_error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &raw_error);
  if (!surface) {
    GErrorPtr error(raw_error);
    request->second(Error{error ? error->message : "snapshot failed"});
    return;
  }
  cairo_status_t status = cairo_surface_write_to_png(surface, request->first.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    request->second(Error{cairo_status_to_string(status)});
  else
    request->second(done);
}

}  // namespace

GtkShellWindow::GtkShellWindow(const WindowSettings& settings, WebKitWebContext* context)
    : label_(settings.label) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The title is set here and through set_title only: nothing follows the page's <title>.
  gtk_window_set_title(window_, std::string(settings.title).c_str());
  gtk_window_set_default_size(window_, static_cast<int>(settings.width),
                              static_cast<int>(settings.height));
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorated);
  gtk_window_set_deletable(window_, settings.closable);
  gtk_window_set_keep_above(window_, settings.always_on_top);
  gtk_window_set_accept_focus(window_, settings.focus);
  if (settings.centred) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // GTK clears these pointers when it destroys the widgets.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

GtkShellWindow::~GtkShellWindow() {
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  if (window_) {
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

std::string GtkShellWindow::title() const {
  const char* title = window_ ? gtk_window_get_title(window_) : nullptr;
  return title ? title : "";
}

void GtkShellWindow::set_title(std::string_view title) {
  if (window_) gtk_window_set_title(window_, std::string(title).c_str());
}

WindowSize GtkShellWindow::inner_size() const {
  WindowSize size;
  if (window_) gtk_window_get_size(window_, &size.width, &size.height);
  return size;
}

void GtkShellWindow::close() {
  if (window_) gtk_window_close(window_);
}

void GtkShellWindow::evaluate_script(std::string_view script, ScriptDone done) {
  if (!view_) {
    done(Error{"the window is closed"});
    return;
  }
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, on_script_finished,
                                      pass(std::move(done)));
}

void GtkShellWindow::save_snapshot(std::string path, std::function<void(Result<Done>)> done) {
  if (!view_) {
    done(Error{"the window is closed"});
    return;
  }
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, on_snapshot_finished,
                               pass(SnapshotDone{std::move(path), std::move(done)}));
}

void GtkShellWindow::set_console_to_stdout(bool on) {
  if (view_)
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view_),
                                                                on);
}

void GtkShellWindow::load_app_page(std::string_view page) {
  const std::string uri = std::string(kAppOrigin) + "/" + std::string(page);
  webkit_web_view_load_uri(view_, uri.c_str());
}

void GtkShellWindow::set_icon(GdkPixbuf* icon) { gtk_window_set_icon(window_, icon); }

void GtkShellWindow::present(const WindowSettings& settings) {
  if (settings.maximised) gtk_window_maximize(window_);
  if (settings.fullscreen) gtk_window_fullscreen(window_);
  if (!settings.visible) return;
  gtk_widget_show_all(GTK_WIDGET(window_));
  if (settings.focus) gtk_window_present(window_);
}

}  // namespace dreva::shell::gtk
