// The GTK backends on a real display (run by tests/e2e/services.sh under Xvfb, not by CTest):
// the theme reaching the page's prefers-color-scheme, the close request's veto, and message
// boxes that answer without blocking the main loop.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "shell/callback_channels.hpp"
#include "shell/desktop/events.hpp"
#include "shell/event_registry.hpp"
#include "shell/desktop/scripted_dialogs.hpp"
#include "shell/gtk/gtk_dialogs.hpp"
#include "shell/gtk/gtk_window_control.hpp"
#include "shell/gtk/gtk_window_events.hpp"
#include "shell/gtk/gtk_window_services.hpp"
#include "shell/gtk/web_view_settings.hpp"

namespace dreva::gtk_test {
namespace {

using namespace shell::desktop;

// Runs the main loop until `done` holds or five seconds pass.
bool spin_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Lets pending work of the loop run for a moment.
void spin_briefly() {
  const gint64 until = g_get_monotonic_time() + 300 * 1000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

// The page: the names of the events the bridge's registry delivered to it.
struct RecordingSink final : shell::PageSink {
  std::vector<std::string> events;
  void deliver(const nlohmann::json& message) override {
    events.push_back(message["payload"]["event"].get<std::string>());
  }
};

// The bridge's listeners, with callbacks of a recording page.
struct PageListeners {
  PageListeners() { channels.attach(&sink); }
  void listen(std::string_view event) {
    registry.listen(std::string(event), *channels.take(nlohmann::json(next_callback++)));
  }
  RecordingSink sink;
  shell::CallbackChannels channels;
  shell::EventRegistry registry;
  int next_callback = 1;
};

class GtkBackendsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  }

  GtkBackendsTest() {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(GTK_WIDGET(window));
  }
  ~GtkBackendsTest() override {
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
  }

  std::string evaluate(const char* script) {
    std::optional<std::string> answer;
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          auto* out = static_cast<std::optional<std::string>*>(data);
          gchar* json = value ? jsc_value_to_json(value, 0) : nullptr;
          *out = json ? json : "(failed)";
          g_free(json);
          if (value) g_object_unref(value);
        },
        &answer);
    spin_until([&] { return answer.has_value(); });
    return answer.value_or("(no answer)");
  }

  void load_blank() {
    bool loaded = false;
    const gulong id = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
        }),
        &loaded);
    webkit_web_view_load_html(view, "<!doctype html><p>probe</p>", "about:blank");
    ASSERT_TRUE(spin_until([&] { return loaded; }));
    g_signal_handler_disconnect(view, id);
  }

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

TEST_F(GtkBackendsTest, ThemeReachesThePagesColourScheme) {
  load_blank();
  shell::gtk::GtkWindowControl control(window);
  const char* query = "matchMedia('(prefers-color-scheme: dark)').matches";
  const std::string desktop = evaluate(query);
  control.set_theme(Theme::Dark);
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == "true"; }));
  control.set_theme(Theme::Light);
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == "false"; }));
  control.set_theme(std::nullopt);
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == desktop; }))
      << "follows the desktop again";
  control.set_title("• a.md — Dreva Markdown");
  EXPECT_STREQ(gtk_window_get_title(window), "• a.md — Dreva Markdown");
}

TEST_F(GtkBackendsTest, CloseRequestIsVetoedWhileThePageListens) {
  PageListeners page;
  WindowEvents events(page.registry);
  shell::gtk::GtkWindowEventSource source(window, view, events, page.registry);
  page.listen(kCloseRequested);
  gtk_window_close(window);
  spin_briefly();
  ASSERT_NE(window, nullptr) << "the page decides";
  EXPECT_EQ(page.sink.events, std::vector<std::string>{"window-close-requested"});

  page.registry.clear();  // as when the web process dies
  gtk_window_close(window);
  EXPECT_TRUE(spin_until([&] { return window == nullptr; }));
}

TEST_F(GtkBackendsTest, AssembledServicesRouteTheWindowsCommands) {
  PageListeners page;
  const AppInfo app{"0.1.7", nullptr};
  shell::gtk::GtkWindowServices assembled(window, view, page.registry, app,
                                          std::make_unique<ScriptedDialogs>());
  DesktopServices services = assembled.services();
  const auto run = [&](std::string_view key, const nlohmann::json& args) {
    nlohmann::json out;
    for (const auto& command : desktop_commands())
      if (command.key == key)
        command.run(services, args, [&](shell::Result<nlohmann::json> r) {
          out = r.ok() ? *r : nlohmann::json(r.error());
        });
    return out;
  };
  run("window.set_title", {{"value", "b.md — Dreva Markdown"}});
  EXPECT_STREQ(gtk_window_get_title(window), "b.md — Dreva Markdown");
  page.listen("window-drag-drop");
  assembled.events().drag_drop({"/tmp/a.md"}, {5, 6});
  spin_briefly();
  EXPECT_EQ(page.sink.events, std::vector<std::string>{"window-drag-drop"});
  EXPECT_EQ(run("dialog.message", {{"message", "m"}, {"buttons", "YesNo"}}), "No");
  run("window.destroy", nlohmann::json::object());
  EXPECT_TRUE(spin_until([&] { return window == nullptr; }));
}

TEST_F(GtkBackendsTest, MessageBoxAnswersWithoutBlockingTheLoop) {
  shell::gtk::GtkDialogs dialogs(window);
  struct Case {
    MessageButtons buttons;
    gint response;
    MessageAnswer expected;
  };
  const Case cases[] = {{MessageButtons::YesNo, GTK_RESPONSE_YES, MessageAnswer::Yes},
                        {MessageButtons::YesNo, GTK_RESPONSE_NO, MessageAnswer::No},
                        {MessageButtons::YesNo, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::No},
                        {MessageButtons::Ok, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::Ok}};
  for (const Case& c : cases) {
    std::optional<MessageAnswer> answer;
    dialogs.message(
        {"当前文档尚未保存，是否丢弃修改？ %s %n", "未保存的更改", MessageKind::Warning, c.buttons},
        [&](MessageAnswer a) { answer = a; });
    EXPECT_FALSE(answer.has_value()) << "the call returns while the box is open";
    // The box is open and the loop runs on: find it and press the button.
    GtkWidget* box = nullptr;
    spin_until([&] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
          box = GTK_WIDGET(w->data);
      g_list_free(windows);
      return box != nullptr;
    });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), window);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "未保存的更改");
    gtk_dialog_response(GTK_DIALOG(box), c.response);
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.expected);
  }
}

TEST(ContextMenu, LosesNavigationAndNewWindowsAndTidiesSeparators) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  const WebKitContextMenuAction actions[] = {
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,   WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,    WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
      WEBKIT_CONTEXT_MENU_ACTION_COPY,      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,     WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
  };
  for (WebKitContextMenuAction action : actions)
    webkit_context_menu_append(menu, action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  shell::gtk::strip_context_menu(menu);
  std::vector<WebKitContextMenuAction> left;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  EXPECT_EQ(left, (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                                                        WEBKIT_CONTEXT_MENU_ACTION_PASTE}));
  g_object_unref(menu);
}

TEST(ExtensionPattern, MatchesAnyLetterCase) {
  EXPECT_EQ(shell::gtk::extension_pattern("md"), "*.[mM][dD]");
  EXPECT_EQ(shell::gtk::extension_pattern("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(shell::gtk::extension_pattern("a*"), "*.[aA][*]");
}

}  // namespace
}  // namespace dreva::gtk_test
