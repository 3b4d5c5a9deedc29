// The GTK menu bar under a virtual display: a key reaches the content first and runs a menu
// accelerator only when the content left it, items fire once, Edit items send keystrokes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <optional>

#include "shell/gtk/gtk_menu_bar.hpp"
#include "shell/gtk/key_event.hpp"

namespace dreva::shell::gtk {
namespace {

using Json = nlohmann::json;

// Stands in for the page: it handles Ctrl+B itself (as the editor's keymap does) and records
// every key press it sees.
struct Content {
  GtkWidget* widget = gtk_drawing_area_new();
  std::vector<std::pair<guint, GdkModifierType>> keys;
};

gboolean content_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* content = static_cast<Content*>(data);
  // The mask drops lock states such as Caps Lock, so a recorded key compares equal to a plain
  // GDK_CONTROL_MASK.
  const auto mods =
      static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  content->keys.emplace_back(gdk_keyval_to_lower(event->keyval), mods);
  return event->keyval == GDK_KEY_b && (mods & GDK_CONTROL_MASK);
}

// Runs what is pending without blocking. The bound of 50 rounds keeps a source that is always
// ready from hanging a test.
void spin() {
  for (int i = 0; i < 50 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

// The action numbers are the channels that arrive in fired_: 1 for Ctrl+B, 2 for Ctrl+I. The
// entries with an "item" have no action, and Undo names no accelerator here.
const Json kItems = Json::parse(R"([
  {"text": "编辑", "items": [{"item": "Undo", "text": "撤销"}, {"item": "Separator"}, {"item": "Quit", "text": "退出"},
                             {"item": "CloseWindow", "text": "关闭窗口"}]},
  {"text": "格式", "items": [
    {"text": "加粗", "accelerator": "CmdOrCtrl+B", "action": 1},
    {"text": "斜体", "accelerator": "CmdOrCtrl+I", "action": 2}]},
  {"text": "Dreva Markdown", "items": [
    {"item": {"About": {"name": "Dreva Markdown", "version": "0.1.7", "icon": 1}}, "text": "关于 Dreva Markdown"}]}
])");

// A 2 by 2 picture for the about box.
constexpr std::array<std::uint8_t, 16> kIcon{255, 0, 0,   255, 0,   255, 0,   255,
                                             0,   0, 255, 255, 255, 255, 255, 255};

// Each test gets a shown window with the content focused and the menu of kItems in place. What the
// content saw, what the menu fired and how often a close was asked for are kept apart, so a test
// can tell which side took a key.
class MenuBarTest : public testing::Test {
 protected:
  MenuBarTest() {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_can_focus(content_.widget, TRUE);
    gtk_widget_add_events(content_.widget, GDK_KEY_PRESS_MASK);
    // The handlers keep the addresses of content_ and close_requests_. That holds because the
    // destructor's body destroys the window before the members go.
    g_signal_connect(content_.widget, "key-press-event", G_CALLBACK(content_key), &content_);
    gtk_container_add(GTK_CONTAINER(window_), content_.widget);
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer count) -> gboolean {
                       ++*static_cast<int*>(count);
                       return TRUE;  // the page decides; here it keeps the window
                     }),
                     &close_requests_);
    // kIcon holds 2 * 2 pixels of four bytes each, 16 bytes, which fits the size of 2 given here.
    host_.emplace(window_, MenuBarActions{.about_icon = {.pixels = kIcon, .size = 2}});
    show(kItems);
    gtk_widget_show_all(GTK_WIDGET(window_));
    // The window passes keys to its focused widget, so without this the content would record none.
    gtk_widget_grab_focus(content_.widget);
    spin();
  }
  ~MenuBarTest() override {
    // The host goes before the window it was built on. A test that destroys the window itself must
    // set window_ to null, or it would be destroyed twice.
    host_.reset();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  // A failed ASSERT_TRUE leaves only this function: the menu stays as it was and the calling test
  // goes on.
  void show(const Json& items) {
    Result<std::vector<MenuItem>> parsed = parse_menu_items(items);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    host_->show(*parsed, [this](MenuChannel channel) { fired_.push_back(channel); });
  }
  GtkMenuItem* item(std::vector<std::string> path) { return host_->find(path); }
  void activate(std::vector<std::string> path) {
    Result<Done> activated = host_->activate(path);
    EXPECT_TRUE(activated.ok()) << path.back() << ": " << (activated.ok() ? "" : activated.error());
    // Lets events queued by the activation arrive before the test looks at the results.
    spin();
  }

  // A key press as the display would deliver it to the window.
  void press(guint keyval, GdkModifierType mods) {
    deliver_key_event(window_, GDK_KEY_PRESS, keyval, mods);
    spin();
  }

  GtkWindow* window_ = nullptr;
  Content content_;
  std::optional<GtkMenuBarHost> host_;
  std::vector<MenuChannel> fired_;
  int close_requests_ = 0;
};

TEST_F(MenuBarTest, PutsTheMenuBarAboveTheContentWithAcceleratorsShown) {
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window_));
  ASSERT_TRUE(GTK_IS_BOX(box));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  // The assertion guards children->next below, which would be null with a single child.
  ASSERT_EQ(g_list_length(children), 2u);
  EXPECT_TRUE(GTK_IS_MENU_BAR(children->data));
  EXPECT_EQ(children->next->data, content_.widget);
  // Only the list belongs to the caller; the widgets in it still belong to the box.
  g_list_free(children);

  // Ctrl+B comes from the menu's JSON, while Ctrl+Z for Undo is not written there and has to come
  // from the host.
  for (const auto& [path, keyval] :
       {std::pair{std::vector<std::string>{"格式", "加粗"}, GDK_KEY_b},
        std::pair{std::vector<std::string>{"编辑", "撤销"}, GDK_KEY_z}}) {
    GtkMenuItem* entry = item(path);
    ASSERT_NE(entry, nullptr) << path.back();
    guint key = 0;
    GdkModifierType mods{};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), &key, &mods);
    EXPECT_EQ(key, keyval) << path.back();
    EXPECT_EQ(mods, GDK_CONTROL_MASK) << path.back();
  }
}

TEST_F(MenuBarTest, ActivatingAnItemFiresItsCallbackOnce) {
  activate({"格式", "斜体"});
  EXPECT_FALSE(host_->activate(std::vector<std::string>{"格式"}).ok()) << "a submenu is no item";
  // Comparing the whole list also catches a double run, which would give {2, 2}.
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{2}));
}

TEST_F(MenuBarTest, AShortcutTheContentHandlesRunsOnceAndOthersReachTheMenu) {
  press(GDK_KEY_b, GDK_CONTROL_MASK);
  EXPECT_TRUE(fired_.empty()) << "the content handled Ctrl+B, so the menu must not run it too";
  press(GDK_KEY_i, GDK_CONTROL_MASK);
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{2}));
  ASSERT_EQ(content_.keys.size(), 2u) << "the content saw both keys first";
  EXPECT_EQ(content_.keys[1].first, GDK_KEY_i);
}

TEST_F(MenuBarTest, EditItemsSendTheirKeystrokeToTheContent) {
  activate({"编辑", "撤销"});
  // One recorded key shows that the keystroke was sent once; the later check of fired_ shows that
  // no channel ran beside it.
  ASSERT_EQ(content_.keys.size(), 1u);
  EXPECT_EQ(content_.keys[0].first, GDK_KEY_z);
  EXPECT_EQ(content_.keys[0].second, GDK_CONTROL_MASK);
  EXPECT_TRUE(fired_.empty());
}

TEST_F(MenuBarTest, CloseAndQuitBothGoThroughTheCloseRequest) {
  activate({"编辑", "关闭窗口"});
  // The delete-event handler returns TRUE, so the window outlives the first request and the second
  // can be counted on it.
  EXPECT_EQ(close_requests_, 1);
  activate({"编辑", "退出"});
  EXPECT_EQ(close_requests_, 2) << "Quit must let the page ask about unsaved text";
  EXPECT_NE(window_, nullptr);
}

// Counts what GLib and GTK log at critical or warning level.
struct LoggedFaults {
  LoggedFaults() {
    // The default handler is shared by the whole process, so the one it replaces is kept for the
    // destructor to put back.
    previous_ = g_log_set_default_handler(
        +[](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
          if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
            static_cast<LoggedFaults*>(self)->messages.push_back(std::string(domain ? domain : "") +
                                                                 ": " + message);
        },
        this);
  }
  ~LoggedFaults() { g_log_set_default_handler(previous_, nullptr); }
  // The installed handler holds the address of this object, and a copy would restore the previous
  // handler a second time.
  LoggedFaults(const LoggedFaults&) = delete;
  LoggedFaults& operator=(const LoggedFaults&) = delete;
  std::vector<std::string> messages;

 private:
  GLogFunc previous_;
};

// A close through the title bar destroys the window, and the bar in it, while the host lives on
// until the program winds down; the page may also send a menu in between.
TEST_F(MenuBarTest, AWindowDestroyedBeforeTheHostIsLeftAlone) {
  // Must exist before the window is destroyed, so that faults logged during the destruction count
  // too.
  LoggedFaults faults;
  gtk_widget_destroy(GTK_WIDGET(window_));
  // Tells the fixture's destructor that there is no window left to destroy.
  window_ = nullptr;
  spin();
  show(kItems);
  EXPECT_EQ(item({"格式", "加粗"}), nullptr);
  EXPECT_FALSE(host_->activate(std::vector<std::string>{"编辑", "退出"}).ok());
  host_.reset();
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(faults.messages.empty()) << faults.messages.front();
}

TEST_F(MenuBarTest, TheAboutItemShowsTheAboutBoxWithNameVersionAndIcon) {
  activate({"Dreva Markdown", "关于 Dreva Markdown"});
  GtkAboutDialog* about = nullptr;
  // The about box is a toplevel window of its own and activate() does not return it, so it is
  // looked up among all toplevels.
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_ABOUT_DIALOG(w->data)) about = GTK_ABOUT_DIALOG(w->data);
  g_list_free(windows);
  ASSERT_NE(about, nullptr);
  EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Dreva Markdown");
  EXPECT_STREQ(gtk_about_dialog_get_version(about), "0.1.7");
  GdkPixbuf* logo = gtk_about_dialog_get_logo(about);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(logo), 2);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(about)), window_);
  // Destroyed here so that a later search through the toplevels cannot find this box.
  gtk_widget_destroy(GTK_WIDGET(about));
}

TEST_F(MenuBarTest, ANewMenuReplacesTheOldItemsAndTheirAccelerators) {
  show(Json::parse(
      R"([{"text": "文件", "items": [{"text": "新建", "accelerator": "CmdOrCtrl+N", "action": 9}]}])"));
  spin();
  EXPECT_EQ(item({"格式"}), nullptr);
  press(GDK_KEY_i, GDK_CONTROL_MASK);
  EXPECT_TRUE(fired_.empty()) << "the old accelerator is gone";
  press(GDK_KEY_n, GDK_CONTROL_MASK);
  EXPECT_EQ(fired_, (std::vector<MenuChannel>{9}));
}

// With a real web view the page's keymap decides: WebKit hands a key the page left back to
// the window, and only then may the menu run it.
TEST(MenuBarOverWebView, AShortcutThePageHandlesRunsOnceAndEditUndoReachesThePage) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  std::vector<MenuChannel> fired;
  // An optional lets the test end the host by hand before it destroys the window.
  std::optional<GtkMenuBarHost> host(std::in_place, window,
                                     MenuBarActions{.about_icon = {}});
  Result<std::vector<MenuItem>> items = parse_menu_items(kItems);
  ASSERT_TRUE(items.ok());
  host->show(*items, [&](MenuChannel channel) { fired.push_back(channel); });
  gtk_widget_show_all(GTK_WIDGET(window));

  bool loaded = false;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &loaded);
  // The page's own keymap takes Ctrl+B and Ctrl+Z, like the editor's; it counts every key.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), R"(<body><script>
    let seen = [];
    document.addEventListener('keydown', (e) => {
      seen.push(e.key);
      document.title = seen.join(',');
      if (e.ctrlKey && (e.key === 'b' || e.key === 'z')) e.preventDefault();
    });
  </script></body>)",
                            "about:blank");
  // Waits up to 20 seconds for a condition. The iterations do not block, so the deadline is
  // checked even when no event comes; the last call to done() gives the result.
  const auto spin_until = [](const std::function<bool()>& done) {
    const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, FALSE);
    return done();
  };
  // The page's key listener has to be in place before the first key is sent, or the title would
  // miss it.
  ASSERT_TRUE(spin_until([&] { return loaded; }));
  gtk_widget_grab_focus(view);
  const auto title = [&] {
    // The title is null as long as the page has none.
    const char* text = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    return std::string(text ? text : "");
  };
  const auto press = [&](guint keyval) {
    deliver_key_event(window, GDK_KEY_PRESS, keyval, GDK_CONTROL_MASK);
  };

  press(GDK_KEY_b);
  press(GDK_KEY_i);
  // Keys come back in order, so once Ctrl+I has reached the menu, Ctrl+B has been decided.
  ASSERT_TRUE(spin_until([&] { return !fired.empty(); })) << "page saw: " << title();
  // The title reaches this process separately from the key that came back, so it may lag behind
  // the menu and needs its own wait.
  EXPECT_TRUE(spin_until([&] { return title() == "b,i"; })) << "page saw: " << title();
  EXPECT_EQ(fired, (std::vector<MenuChannel>{2})) << "Ctrl+B ran in the page only";

  ASSERT_TRUE(host->activate(std::vector<std::string>{"编辑", "撤销"}).ok());
  EXPECT_TRUE(spin_until([&] { return title() == "b,i,z"; })) << "page saw: " << title();
  // The page prevents the default for Ctrl+Z, so the count stays at the one entry from Ctrl+I.
  EXPECT_EQ(fired.size(), 1u);

  host.reset();
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace
}  // namespace dreva::shell::gtk

// GTK has to be ready before any test makes a widget. gtk_init_check reports a missing display
// instead of ending the program, so the reason can be printed and the run fails with status 1.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "menu bar tests need a display (CTest runs them under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
