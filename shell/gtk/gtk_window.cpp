#include "shell/gtk/gtk_window.hpp"

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/gtk/web_view_settings.hpp"
#include "shell/navigation_policy.hpp"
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

void on_async_script_finished(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto done = take<ScriptDone>(user_data);
  GError* raw_error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &raw_error);
  if (!value) {
    GErrorPtr error(raw_error);
    (*done)(Error{error ? error->message : "script failed"});
    return;
  }
  auto owned_value = adopt(value);
  GCharPtr json(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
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

// A click on a link, an image-map area or an SVG link, and a sent form, are what a document
// can start; WebKit reports the kind on the action itself, before any request.
NavigationCause navigation_cause(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationCause::Reload;
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationCause::Activation;
    default:
      return NavigationCause::Other;
  }
}

}  // namespace

GtkShellWindow::GtkShellWindow(const WindowSettings& settings, WebKitWebContext* context,
                               const WebViewSetup& setup)
    : label_(settings.label), page_replaced_(setup.page_replaced) {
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

  // The bootstrap runs only in the top frame and only on the app origin: no frame of an
  // embedded page ever sees the token.
  auto content = adopt(webkit_user_content_manager_new());
  const std::string allowed = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      setup.bootstrap_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  if (setup.content_filter)
    webkit_user_content_manager_add_filter(content.get(), setup.content_filter);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content.get(),
                                       "is-controlled-by-automation", setup.automation ? TRUE : FALSE,
                                       nullptr));
  WebKitSettings* view_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(view_settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);
  apply_web_view_settings(view_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // GTK clears these pointers when it destroys the widgets.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  // From before the page starts loading: no key typed into the blank window is lost.
  keys_ = std::make_unique<GtkKeyHold>(view_);
  connect_view_signals();
  connect_inspector_signals();
  if (setup.events && setup.app)
    services_ = std::make_unique<GtkWindowServices>(
        window_, view_, *setup.events, *setup.app,
        setup.make_dialogs ? setup.make_dialogs() : nullptr, setup.draft);
  if (CallbackChannels* channels = setup.channels; channels && setup.resources) {
    menu_bar_ = std::make_unique<GtkMenuBarHost>(window_, setup.menu_actions);
    // An activated item calls its page action once; a replaced menu releases its actions.
    menu_ = std::make_unique<MenuService>(
        *menu_bar_, MenuChannels{
                        .fire =
                            [channels](MenuChannel id) {
                              if (auto channel = channels->take(nlohmann::json(id)))
                                channel->send(nullptr);
                            },
                        .release =
                            [channels](MenuChannel id) {
                              if (auto channel = channels->take(nlohmann::json(id)))
                                channel->close();
                            },
                    },
        *setup.resources);
  }
}

std::optional<desktop::DesktopServices> GtkShellWindow::desktop_services() {
  if (!services_ || !window_) return std::nullopt;
  return services_->services();
}

void GtkShellWindow::connect_view_signals() {
  // Only the app page may ever be the main frame's document: links and scripts that would
  // navigate it away, and reloads that would lose unsaved text, are refused here, on the
  // navigation itself (before any request leaves), and once more on the response.
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     auto* window = static_cast<GtkShellWindow*>(self);
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       WebKitNavigationAction* action =
                           webkit_navigation_policy_decision_get_navigation_action(
                               WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri =
                           webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       if (window->admit_navigation(uri ? uri : "", navigation_cause(action)))
                         return FALSE;
                       std::fprintf(stderr, "shell: refused a navigation to %s\n", uri ? uri : "");
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }
                     if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                     if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
                       return FALSE;
                     const char* uri = webkit_uri_request_get_uri(
                         webkit_response_policy_decision_get_request(response));
                     if (window->admit_main_frame_response(uri ? uri : "")) return FALSE;
                     std::fprintf(stderr, "shell: refused a main-frame load of %s\n", uri ? uri : "");
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   this);
  // No page may open a window of its own.
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // A refused load keeps the page as it was, without an error page in its place.
  g_signal_connect(view_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) -> gboolean {
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED)
                       static_cast<GtkShellWindow*>(self)->loaded_since_crash_ = true;
                   }),
                   this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                     static_cast<GtkShellWindow*>(self)->on_web_process_terminated();
                   }),
                   this);
  g_signal_connect(view_, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* operation, gpointer self) -> gboolean {
                     return static_cast<GtkShellWindow*>(self)->on_print(operation);
                   }),
                   this);
}

void GtkShellWindow::connect_inspector_signals() {
  // The open state follows the inspector's own signals, whichever way it was opened or closed.
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  auto opened = +[](WebKitWebInspector*, gpointer self) -> gboolean {
    static_cast<GtkShellWindow*>(self)->devtools_open_ = true;
    return FALSE;
  };
  g_signal_connect(inspector, "open-window", G_CALLBACK(opened), this);
  g_signal_connect(inspector, "attach", G_CALLBACK(opened), this);
  g_signal_connect(inspector, "closed", G_CALLBACK(+[](WebKitWebInspector*, gpointer self) {
                     static_cast<GtkShellWindow*>(self)->devtools_open_ = false;
                   }),
                   this);
}

bool GtkShellWindow::admit_navigation(std::string_view uri, NavigationCause cause) {
  const char* current = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return admits_navigation(
      uri, cause, NavigationContext{entry_uri_, current ? current : "", main_loads_allowed_});
}

bool GtkShellWindow::admit_main_frame_response(const std::string& uri) {
  // The navigation was admitted already; only the entry page may answer in the main frame.
  return !entry_uri_.empty() && uri == entry_uri_;
}

void GtkShellWindow::on_web_process_terminated() {
  // The old page's ids, callbacks and listeners go with it: nobody is left to answer a close
  // request, so the next close button press closes the window.
  if (page_replaced_) page_replaced_();
  if (menu_) menu_->page_replaced();
  // Every crash of a page that had loaded brings it back; the page takes its text from the host.
  if (!loaded_since_crash_ || entry_uri_.empty() || !view_) return;
  loaded_since_crash_ = false;
  main_loads_allowed_ = 1;
  // After the turn that saw the crash: a close in that turn ends the window before a web process
  // is started for a page nobody will see.
  if (reload_source_ != 0) return;
  reload_source_ = g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<GtkShellWindow*>(data);
        self->reload_source_ = 0;
        if (self->view_) webkit_web_view_load_uri(self->view_, self->entry_uri_.c_str());
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean GtkShellWindow::on_print(WebKitPrintOperation* operation) {
  if (!print_file_) {
    // The web view's own print dialog, run here for its answer: a print cancelled in it never
    // reaches the page's after-print event, and the page would keep its print layout.
    const WebKitPrintOperationResponse answer = webkit_print_operation_run_dialog(operation, window_);
    if (answer == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL && view_)
      webkit_web_view_evaluate_javascript(view_, "window.dispatchEvent(new Event('afterprint'))", -1, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    return TRUE;
  }
  auto settings = adopt(gtk_print_settings_new());
  GCharPtr file_uri(g_filename_to_uri(print_file_->c_str(), nullptr, nullptr));
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, file_uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  webkit_print_operation_set_print_settings(operation, settings.get());
  webkit_print_operation_print(operation);
  return TRUE;
}

GtkShellWindow::~GtkShellWindow() {
  if (reload_source_ != 0) g_source_remove(reload_source_);
  // Its signal handlers and menu go before the widgets do; the menu before its bar.
  menu_.reset();
  menu_bar_.reset();
  services_.reset();
  keys_.reset();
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

void GtkShellWindow::call_async_script(std::string_view body, ScriptDone done) {
  if (!view_) {
    done(Error{"the window is closed"});
    return;
  }
  webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                 nullptr, nullptr, nullptr, nullptr,
                                                 on_async_script_finished, pass(std::move(done)));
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
  entry_uri_ = std::string(kAppOrigin) + "/" + std::string(page);
  main_loads_allowed_ = 1;
  webkit_web_view_load_uri(view_, entry_uri_.c_str());
}

void GtkShellWindow::toggle_devtools() {
  if (!view_) return;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (devtools_open_)
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
}

Result<Done> GtkShellWindow::print_page() {
  if (!view_) return Error{"the window is closed"};
  // After the answer: the call returns at once and the page sees its after-print event.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer view) -> gboolean {
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.print()", -1, nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view_), g_object_unref);
  return done;
}

void GtkShellWindow::deliver(const nlohmann::json& message) {
  if (!view_) return;
  // The message travels as an argument value, never as script text.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str()));
  const std::string body = "window." + std::string(kPageObject) + ".dispatch(message);";
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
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
