#pragma once
// A GTK window holding one WebKit web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/callback_channels.hpp"
#include "shell/event_registry.hpp"
#include "shell/gtk/gtk_key_hold.hpp"
#include "shell/gtk/gtk_menu_bar.hpp"
#include "shell/gtk/gtk_window_services.hpp"
#include "shell/menu/menu_service.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/settings.hpp"
#include "shell/window.hpp"

namespace dreva::shell::gtk {

/// How the application sets up a window's web view.
struct WebViewSetup {
  /// Injected into the app page's top frame at document start (the bridge's token).
  std::string bootstrap_script;
  /// The web view is driven by WebDriver (test runs).
  bool automation = false;
  /// Called when the page was lost with its web process, before it is loaded again.
  std::function<void()> page_replaced;
  /// The page's event listeners; with `app`, the window gets its dialog, window and event
  /// services (none without them).
  EventRegistry* events = nullptr;
  const desktop::AppInfo* app = nullptr;
  /// The dialogs the window shows; the native ones when unset (the test build scripts them).
  std::function<std::unique_ptr<desktop::Dialogs>()> make_dialogs;
  /// The page's callbacks and resources; with them the window gets its menu bar and menu
  /// service.
  CallbackChannels* channels = nullptr;
  ResourceTable* resources = nullptr;
  /// What the menu's About item shows.
  MenuBarActions menu_actions;
  /// The page's text as the host holds it: a close without a page asks before dropping it.
  const PageDraft* draft = nullptr;
  /// The compiled content rules of the view, in place before its first load; none when null.
  WebKitUserContentFilter* content_filter = nullptr;
};

/// The GTK implementation of Window; GTK owns the widgets, destroyed with the window.
class GtkShellWindow final : public Window, public PageSink {
 public:
  GtkShellWindow(const WindowSettings& settings, WebKitWebContext* context,
                 const WebViewSetup& setup);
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
  void call_async_script(std::string_view body,
                         std::function<void(Result<std::string>)> done) override;
  void save_snapshot(std::string path, std::function<void(Result<Done>)> done) override;
  void set_console_to_stdout(bool on) override;
  void toggle_devtools() override;
  bool devtools_open() const override { return devtools_open_; }
  Result<Done> print_page() override;

  /// Calls the page's dispatcher function with `message` as its argument value.
  void deliver(const nlohmann::json& message) override;

  GtkWindow* widget() const { return window_; }
  /// The web view, for the services that connect to its signals; null once destroyed.
  WebKitWebView* view() const { return view_; }
  /// Starts loading the app URL of `page`; the one main-frame load the window admits.
  void load_app_page(std::string_view page);
  void set_icon(GdkPixbuf* icon);
  /// Shows the window as its settings say.
  void present(const WindowSettings& settings);
  void terminate_web_process() override {
    if (view_) webkit_web_view_terminate_web_process(view_);
  }
  void print_to_file(std::string path) override { print_file_ = std::move(path); }
  void deliver_held_keys() override { keys_->release(); }
  std::string held_key_text() const override { return keys_->held_text(); }
  std::optional<desktop::DesktopServices> desktop_services() override;
  MenuService* menu_service() override { return menu_.get(); }
  /// The window's events, for the test build's synthetic file drop; null without services.
  desktop::WindowEvents* window_events() override {
    return services_ ? &services_->events() : nullptr;
  }

 private:
  void connect_view_signals();
  void connect_inspector_signals();
  bool admit_navigation(std::string_view uri, NavigationCause cause);
  bool admit_main_frame_response(const std::string& uri);
  gboolean on_print(WebKitPrintOperation* operation);
  void on_web_process_terminated();

  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> page_replaced_;
  std::string entry_uri_;
  /// Main-frame loads still admitted: the entry page once, and once more after a crash.
  int main_loads_allowed_ = 0;
  // A reload after a crash waits until the page it brought back has loaded: a page that dies
  // while loading is not reloaded in a loop.
  bool loaded_since_crash_ = true;
  // The reload after a crash, waiting for the end of the main loop's turn.
  guint reload_source_ = 0;
  bool devtools_open_ = false;
  std::optional<std::string> print_file_;
  std::unique_ptr<GtkKeyHold> keys_;
  std::unique_ptr<GtkWindowServices> services_;
  std::unique_ptr<GtkMenuBarHost> menu_bar_;
  std::unique_ptr<MenuService> menu_;
};

}  // namespace dreva::shell::gtk
