#include "shell/gtk/gtk_application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "shell/app_folders.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/local_file_scheme.hpp"
#include "shell/gtk/top_frame_rules.hpp"
#include "shell/host_runtime.hpp"

namespace dreva::shell::gtk {
namespace {

// The web view's data stays private to the user.
constexpr int kPrivateFolderMode = 0700;
constexpr std::string_view kMainWindowLabel = "main";

// WebKit's web process sheds memory every 30 s once it holds more than a third of its limit, and
// past half of it in a way that lays the whole page out again. Its default limit is 3 GB at most:
// a preview of 20,000 typeset formulas holds about 2 GB and froze for 10-16 s every 30 s. The
// limit is the machine's memory instead; 0 when unknown (WebKit's own).
guint web_memory_limit_mb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<guint>(static_cast<unsigned long long>(pages) * page_size / (1024 * 1024));
}

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  if (guint limit = web_memory_limit_mb(); limit > 0)
    webkit_memory_pressure_settings_set_memory_limit(pressure, limit);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                  manager, "memory-pressure-settings", pressure,
                                                  nullptr));
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

Result<Done> make_private_folder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), kPrivateFolderMode) != 0)
    return Error{"数据文件夹 " + path + " 无法创建（" + std::strerror(errno) +
                 "），设置和网页数据将无法保存。"};
  return done;
}

class GtkShellApplication final : public Application {
 public:
  GtkShellApplication(const AppDescription& description,
                      std::function<void()> setup_hook, LifecycleHooks hooks)
      : description_(description),
        folders_(app_folders_for(description.identifier)),
        setup_hook_(std::move(setup_hook)),
        hooks_(std::move(hooks)),
        endpoint_{new_bridge_token(), description.dispatcher,
                  [this](WebKitWebView* view) { return window_of(view); }},
        scheme_source_{description.files, description.security.content_policy,
                       description.dispatcher ? &endpoint_ : nullptr, description.app_file_gate},
        local_file_source_{description.path_check} {
    // Non-ephemeral: local storage and the other website data persist across starts.
    auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", folders_.webview_data.c_str(), "base-cache-directory",
        folders_.webview_cache.c_str(), nullptr));
    context_ = adopt(new_web_context(manager.get()));
    register_app_scheme(context_.get(), scheme_source_);
    // The program saves nothing through the web view: a download it starts (its context menu's
    // or any other) is written into the home folder under the name the server gives, and takes
    // away a file of that name already there.
    g_signal_connect(context_.get(), "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                       WebKitURIRequest* request = webkit_download_get_request(download);
                       std::fprintf(stderr, "shell: refused a download of %s\n",
                                    webkit_uri_request_get_uri(request));
                       webkit_download_cancel(download);
                     }),
                     nullptr);
    if (description.automation) connect_automation();
    if (description.security.local_files.enabled && local_file_source_.check)
      register_local_file_scheme(context_.get(), local_file_source_);
  }

  ~GtkShellApplication() override {
    closing_ = true;
    windows_.clear();
  }

  Result<Done> run() override {
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<GtkShellApplication*>(self)->start_windows();
          return G_SOURCE_REMOVE;
        },
        this);
    gtk_main();
    if (setup_error_) return Error{*setup_error_};
    return done;
  }

 private:
  // No window is made before the top frame's content rule is compiled: its page would load
  // without it. Where the rule cannot be had at all, start-up fails.
  void start_windows() {
    // The windows start without the folders too: the web view keeps its data in memory, and
    // the page shows why nothing of it will last.
    for (const std::string* folder : {&folders_.webview_data, &folders_.webview_cache})
      if (Result<Done> made = make_private_folder(*folder); !made && description_.runtime)
        description_.runtime->notices.push_back(made.error());
    prepare_top_frame_rules(folders_.webview_cache + "/content-rules", rules_fallback_,
                            [this](Result<ContentFilterPtr> rules) {
                              if (!rules) {
                                fail_setup(rules.error());
                                return;
                              }
                              top_frame_rules_ = std::move(*rules);
                              create_windows();
                            });
  }

  void fail_setup(std::string error) {
    setup_error_ = std::move(error);
    closing_ = true;
    windows_.clear();
    gtk_main_quit();
  }

  void create_windows() {
    for (const WindowSettings& settings : description_.windows) {
      if (!settings.create_at_start) continue;
      if (Result<Done> created = create_window(settings); !created) {
        fail_setup(created.error());
        return;
      }
    }
    if (setup_hook_) setup_hook_();
  }

  Result<Done> create_window(const WindowSettings& settings) {
    HostRuntime* runtime = description_.runtime;
    WebViewSetup setup;
    setup.bootstrap_script = bridge_bootstrap_script(endpoint_.token);
    setup.automation = description_.automation;
    if (runtime && runtime->test.enabled()) setup.bootstrap_script += kTestPageScript;
    if (runtime) setup.page_replaced = [runtime] { runtime->page_replaced(); };
    if (runtime) setup.events = &runtime->events;
    setup.app = description_.app_info;
    setup.make_dialogs = description_.make_dialogs;
    if (runtime) setup.channels = &runtime->channels;
    if (runtime) setup.resources = &runtime->resources;
    if (runtime) setup.draft = &runtime->draft;
    setup.content_filter = top_frame_rules_.get();
    setup.menu_actions = MenuBarActions{.about_icon = description_.default_icon};
    auto window = std::make_unique<GtkShellWindow>(settings, context_.get(), setup);
    g_signal_connect(window->widget(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShellApplication*>(self)->window_destroyed();
                     }),
                     this);
    if (!description_.default_icon.pixels.empty()) {
      const int size = description_.default_icon.size;
      auto icon = adopt(gdk_pixbuf_new_from_data(description_.default_icon.pixels.data(),
                                                 GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4,
                                                 nullptr, nullptr));
      window->set_icon(icon.get());
    }
    ++open_windows_;
    GtkShellWindow& added = *windows_.emplace_back(std::move(window));
    if (runtime && settings.label == kMainWindowLabel) {
      runtime->main_window = &added;
      runtime->channels.attach(&added);
    }
    if (hooks_.window_created) {
      if (Result<Done> allowed = hooks_.window_created(added); !allowed) return allowed;
    }
    added.load_app_page(settings.entry_page);
    added.present(settings);
    return done;
  }

  GtkShellWindow* window_of(WebKitWebView* view) const {
    for (const auto& window : windows_)
      if (window->view() == view) return window.get();
    return nullptr;
  }

  // WebDriver's session asks for a browsing context: it gets the window's own web view, so
  // the test drives the real page rather than a second one. The driver can ask before the
  // window is made (it waits for the content rule): the answer waits for it, as a null one
  // ends the session.
  void connect_automation() {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                                          auto* shell = static_cast<GtkShellApplication*>(app);
                                          while (shell->windows_.empty() && !shell->closing_)
                                            g_main_context_iteration(nullptr, TRUE);
                                          return shell->windows_.empty() ? nullptr
                                                                         : shell->windows_.front()->view();
                                        }),
                                        self);
                     }),
                     this);
  }

  void window_destroyed() {
    if (description_.runtime) {
      description_.runtime->channels.attach(nullptr);
      description_.runtime->main_window = nullptr;
    }
    if (--open_windows_ == 0 && !closing_ && gtk_main_level() > 0) gtk_main_quit();
  }

  AppDescription description_;
  AppFolders folders_;
  std::function<void()> setup_hook_;
  LifecycleHooks hooks_;
  BridgeEndpoint endpoint_;
  AppSchemeSource scheme_source_;
  LocalFileSource local_file_source_;
  GObjectPtr<WebKitWebContext> context_;
  std::optional<files::PrivateTempFolder> rules_fallback_;
  ContentFilterPtr top_frame_rules_;
  std::vector<std::unique_ptr<GtkShellWindow>> windows_;
  int open_windows_ = 0;
  bool closing_ = false;
  std::optional<std::string> setup_error_;
};

}  // namespace

Result<std::unique_ptr<Application>> build_application(const AppDescription& description,
                                                                                        std::function<void()> setup_hook,
                                                       LifecycleHooks hooks) {
  if (!description.files) return Error{"no embedded files to serve"};
  // gtk_init would end the process by itself without a display; the caller reports instead.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return Error{std::string("cannot open display ") + (display ? display : "(DISPLAY not set)")};
  }
  return std::unique_ptr<Application>(std::make_unique<GtkShellApplication>(
      description, std::move(setup_hook), std::move(hooks)));
}

}  // namespace dreva::shell::gtk
