// The GTK backends on a real display (run by tests/e2e/services.sh under Xvfb, not by CTest):
// the theme reaching the page's prefers-color-scheme, the close request's veto, message
// boxes that answer without blocking the main loop, and what an image paste reads from the
// clipboard.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/callback_channels.hpp"
#include "shell/desktop/events.hpp"
#include "shell/event_registry.hpp"
#include "shell/desktop/scripted_dialogs.hpp"
#include "shell/gtk/gtk_clipboard.hpp"
#include "shell/gtk/gtk_dialogs.hpp"
#include "shell/gtk/gtk_window_control.hpp"
#include "shell/gtk/gtk_window_events.hpp"
#include "shell/gtk/gtk_window_services.hpp"
#include "shell/gtk/web_view_settings.hpp"

namespace dreva::gtk_test {
namespace {

using namespace shell::desktop;

// Runs the main loop until `done` holds or 30 seconds pass: a bound for a loaded machine (and a
// build with AddressSanitizer), never a wait.
bool spin_until(const std::function<bool()>& done) {
  // The monotonic clock counts microseconds and ignores changes to the wall clock. Each iteration
  // is non-blocking (FALSE), so the deadline is checked even when the loop has nothing to do.
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  // Asks once more, so a condition that came true in the last iteration counts although the
  // deadline has passed.
  return done();
}

// Lets pending work of the loop run for a moment.
void spin_briefly() {
  // 300 * 1000 microseconds are 0.3 seconds. This serves checks that something did not happen, or
  // did not happen twice, where there is no condition to wait for.
  const gint64 until = g_get_monotonic_time() + 300 * 1000;
  while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

// The page: the names of the events the bridge's registry delivered to it.
struct RecordingSink final : shell::PageSink {
  // In order of delivery. The tests compare the whole list, so an event delivered twice fails them
  // as well as a missing one.
  std::vector<std::string> events;
  void deliver(const nlohmann::json& message) override {
    events.push_back(message["payload"]["event"].get<std::string>());
  }
};

// The bridge's listeners, with callbacks of a recording page.
struct PageListeners {
  // The channels get the sink's address. Members are built in the order they are declared and
  // destroyed in reverse, so `sink` stands before `channels` to outlive it.
  PageListeners() { channels.attach(&sink); }
  void listen(std::string_view event) {
    // The number plays the part of a callback id sent by the page: the first listener gets 1, the
    // next 2, so two listeners never share a callback.
    registry.listen(std::string(event), *channels.take(nlohmann::json(next_callback++)));
  }
  RecordingSink sink;
  shell::CallbackChannels channels;
  shell::EventRegistry registry;
  int next_callback = 1;
};

// Gives each test its own window with a web view in it. `window` doubles as the sign of life: it
// turns null when the window is destroyed, and the closing tests wait for that.
class GtkBackendsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check reports a missing display as FALSE where gtk_init would end the process, so
    // the run fails with a readable message.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  }

  GtkBackendsTest() {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // GObject writes null through this address when the window goes. The address is that of a
    // member, so the window must not outlive the fixture.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // The container takes over the view's floating reference, so the view goes with the window.
    // Unlike `window`, `view` is not reset to null then and must not be used afterwards.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(GTK_WIDGET(window));
  }
  ~GtkBackendsTest() override {
    // Null when the test itself closed the window. A toplevel is ended by destroying it, because
    // GTK holds the reference to it.
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
  }

  // Turns WebKit's asynchronous call into a plain one by running the main loop until the answer is
  // there. The result is JSON text, so a boolean comes back as "true" or "false" and a string
  // would keep its quotes.
  std::string evaluate(const char* script) {
    // Shared with the callback: an answer that comes after the bound has a place to go.
    using Answer = std::shared_ptr<std::optional<std::string>>;
    // One owner is this frame, the other a heap copy passed as the callback's data. The optional
    // stays empty until the callback ran, which tells "no answer" from "(failed)".
    Answer answer = std::make_shared<std::optional<std::string>>();
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // Takes the heap copy back, so it is freed on every way out of the callback.
          std::unique_ptr<Answer> out(static_cast<Answer*>(data));
          // A script that throws yields null here. The error itself is not collected; the caller
          // sees "(failed)".
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          gchar* json = value ? jsc_value_to_json(value, 0) : nullptr;
          **out = json ? json : "(failed)";
          // g_free accepts null but g_object_unref does not, hence the check on the next line.
          g_free(json);
          if (value) g_object_unref(value);
        },
        new Answer(answer));
    // This wait has a bound of its own. Inside another spin_until, the outer deadline is looked at
    // only between two evaluations.
    spin_until([&] { return answer->has_value(); });
    return answer->value_or("(no answer)");
  }

  // Gives scripts a finished document to run in. A failed assertion here returns from this helper,
  // not from the test that called it.
  void load_blank() {
    bool loaded = false;
    // The unary plus turns the lambda into a plain function pointer, which the G_CALLBACK cast
    // needs. The handler gets the address of a local, so it must be disconnected before this
    // function returns.
    const gulong id = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer d) {
          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
        }),
        &loaded);
    // Started after the handler is connected, so the finished event cannot be missed.
    webkit_web_view_load_html(view, "<!doctype html><p>probe</p>", "about:blank");
    const bool finished = spin_until([&] { return loaded; });
    // Before the check: a load that finishes later must not write to this frame.
    g_signal_handler_disconnect(view, id);
    ASSERT_TRUE(finished);
  }

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

TEST_F(GtkBackendsTest, ThemeReachesThePagesColourScheme) {
  load_blank();
  shell::gtk::GtkWindowControl control(window);
  const char* query = "matchMedia('(prefers-color-scheme: dark)').matches";
  // Taken before any override, because the desktop's own preference differs between machines. The
  // last step compares with this value instead of assuming light or dark.
  const std::string desktop = evaluate(query);
  control.set_theme(Theme::Dark);
  // Asked repeatedly, since the setting travels to WebKit's web process and the first answers may
  // still show the old scheme.
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == "true"; }));
  control.set_theme(Theme::Light);
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == "false"; }));
  control.set_theme(std::nullopt);
  EXPECT_TRUE(spin_until([&] { return evaluate(query) == desktop; }))
      << "follows the desktop again";
  // The bullet and the dash lie outside ASCII, so comparing the exact bytes also shows that UTF-8
  // passes through unchanged.
  control.set_title("• a.md — Dreva Markdown");
  EXPECT_STREQ(gtk_window_get_title(window), "• a.md — Dreva Markdown");
}

TEST_F(GtkBackendsTest, CloseRequestIsVetoedWhileThePageListens) {
  PageListeners page;
  WindowEvents events(page.registry);
  // Built on `events`, which is built on the page's registry. Declared in this order, they are
  // torn down from the source back to the page.
  shell::gtk::GtkWindowEventSource source(window, view, events);
  page.listen(kCloseRequested);
  // gtk_window_close only queues the request; the main loop handles it later. Without the spin
  // that follows, the window would still be there whatever the handler decides.
  gtk_window_close(window);
  spin_briefly();
  // Fatal, because the second gtk_window_close below needs a live window.
  ASSERT_NE(window, nullptr) << "the page decides";
  EXPECT_EQ(page.sink.events, std::vector<std::string>{"window-close-requested"});

  // With its listeners gone there is nobody to ask, so the same request must now end the window.
  // Otherwise a dead page could keep it open for good.
  page.registry.clear();  // as when the web process dies
  gtk_window_close(window);
  EXPECT_TRUE(spin_until([&] { return window == nullptr; }));
}

TEST_F(GtkBackendsTest, AssembledServicesRouteTheWindowsCommands) {
  PageListeners page;
  const AppInfo app{"0.1.7", nullptr};
  // Scripted dialogs stand in for GTK's, so `dialog.message` is answered without a box on the
  // screen or anybody to press a button.
  shell::gtk::GtkWindowServices assembled(window, view, page.registry, app,
                                          std::make_unique<ScriptedDialogs>());
  DesktopServices services = assembled.services();
  // Calls a command by its key, as a page would, and gives back its answer; an error comes back as
  // its text. An unknown key runs nothing and leaves null.
  const auto run = [&](std::string_view key, const nlohmann::json& args) {
    nlohmann::json out;
    for (const auto& command : desktop_commands())
      if (command.key == key)
        command.run(services, args, [&](shell::Result<nlohmann::json> r) {
          // Writes to a local of the enclosing call, so this helper suits commands that answer
          // before `run` returns.
          out = r.ok() ? *r : nlohmann::json(r.error());
        });
    return out;
  };
  run("window.set_title", {{"value", "b.md — Dreva Markdown"}});
  EXPECT_STREQ(gtk_window_get_title(window), "b.md — Dreva Markdown");
  page.listen("window-drag-drop");
  // Raises the event directly, since a real drag would need a pointer and a second program. What
  // is tested is the way from the window's events to the page's listener.
  assembled.events().drag_drop({"/tmp/a.md"}, {5, 6});
  spin_briefly();
  EXPECT_EQ(page.sink.events, std::vector<std::string>{"window-drag-drop"});
  EXPECT_EQ(run("dialog.message", {{"message", "m"}, {"buttons", "YesNo"}}), "No");
  // The weak pointer shows the result: `window` turns null. `assembled` is still in scope, so its
  // destructor runs after the window has gone and must cope with that.
  run("window.destroy", nlohmann::json::object());
  EXPECT_TRUE(spin_until([&] { return window == nullptr; }));
}

// The message box on screen, once the loop has shown one; null when none came.
GtkWidget* shown_message_box() {
  GtkWidget* box = nullptr;
  // Looks through the toplevels again after each iteration. Hidden message boxes do not count, and
  // if several were visible the last in the list would be returned.
  spin_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
        box = GTK_WIDGET(w->data);
    // Frees the list but not the windows in it, which belong to GTK.
    g_list_free(windows);
    return box != nullptr;
  });
  return box;
}

TEST_F(GtkBackendsTest, MessageBoxAnswersWithoutBlockingTheLoop) {
  shell::gtk::GtkDialogs dialogs(window);
  struct Case {
    MessageButtons buttons;
    gint response;
    MessageAnswer expected;
  };
  // Closing a box without pressing a button gives GTK_RESPONSE_DELETE_EVENT. With YesNo it must
  // count as No, so nothing is discarded by accident; with Ok it counts as Ok, the one answer that
  // box has.
  const Case cases[] = {{MessageButtons::YesNo, GTK_RESPONSE_YES, MessageAnswer::Yes},
                        {MessageButtons::YesNo, GTK_RESPONSE_NO, MessageAnswer::No},
                        {MessageButtons::YesNo, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::No},
                        {MessageButtons::Ok, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::Ok}};
  for (const Case& c : cases) {
    std::optional<MessageAnswer> answer;
    // The text carries %s and %n on purpose. GTK's message dialogs take printf-style formats, so a
    // text passed as the format itself would read arguments that do not exist.
    dialogs.message(
        {"当前文档尚未保存，是否丢弃修改？ %s %n", "未保存的更改", MessageKind::Warning, c.buttons},
        [&](MessageAnswer a) { answer = a; });
    EXPECT_FALSE(answer.has_value()) << "the call returns while the box is open";
    // The box is open and the loop runs on: find it and press the button.
    GtkWidget* box = shown_message_box();
    ASSERT_NE(box, nullptr);
    // Tied to the window and modal, the box stays above it and takes its input, although the main
    // loop is not blocked.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), window);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "未保存的更改");
    // Emits the response signal just as a click on the button does.
    gtk_dialog_response(GTK_DIALOG(box), c.response);
    // Fatal for two reasons: the next line reads the answer, and the callback refers to this
    // round's `answer`, so it must have run before the round ends.
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.expected);
  }
}

TEST_F(GtkBackendsTest, AMessageNamingALongPathStaysNarrowerThanTheScreen) {
  shell::gtk::GtkDialogs dialogs(window);
  // The name is 243 bytes long (240 letters and ".md"), which common file systems still accept. It
  // has no space to break at, so wrapping between words alone would make the box as wide as the
  // path.
  const std::string path = "/home/user/" + std::string(240, 'a') + ".md";
  dialogs.message({"保存失败: 无法保存 " + path + "：磁盘空间不足", "保存失败", MessageKind::Error,
                   MessageButtons::Ok},
                  [](MessageAnswer) {});
  GtkWidget* box = shown_message_box();
  ASSERT_NE(box, nullptr);
  gint natural = 0;
  // The natural width is what the box asks for when nothing limits it. The minimum width is not
  // needed, hence the null.
  gtk_widget_get_preferred_width(box, nullptr, &natural);
  EXPECT_LT(natural, 1000) << "the cause after the path must be on screen";
  // Answered while `dialogs` and the parent window still exist, so the box is not left open at the
  // end of the test.
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
}

// What one owner of the clipboard offers: a target and its bytes, or nothing when asked for
// them (an owner that ended or hung meanwhile).
struct Offer {
  std::string target;
  std::string data;
  // The target is still announced, but a request for its bytes gets no data.
  bool withheld = false;
};

// Makes this process the clipboard's owner with `offers` (kept alive by the caller).
void own_clipboard(GtkClipboard* clipboard, const std::vector<Offer>& offers) {
  std::vector<GtkTargetEntry> entries;
  // The third field is an id that GTK hands back on a request. Here it is the offer's position, so
  // the callback finds the offer by index.
  for (std::size_t i = 0; i < offers.size(); ++i)
    entries.push_back({const_cast<gchar*>(offers[i].target.c_str()), 0, static_cast<guint>(i)});
  // `entries` is needed for this call only, whereas `offers` is passed by address and read again
  // at each request. That is why the caller must keep it alive.
  gtk_clipboard_set_with_data(
      clipboard, entries.data(), static_cast<guint>(entries.size()),
      [](GtkClipboard*, GtkSelectionData* selection, guint index, gpointer data) {
        const Offer& offer = (*static_cast<const std::vector<Offer>*>(data))[index];
        // Returning without setting data is how an owner refuses; the requester then sees a failed
        // transfer.
        if (offer.withheld) return;
        // The 8 is the number of bits per unit, so the bytes go out unswapped. The length is given
        // explicitly because image data contains zero bytes.
        gtk_selection_data_set(selection, gdk_atom_intern(offer.target.c_str(), FALSE), 8,
                               reinterpret_cast<const guchar*>(offer.data.data()),
                               static_cast<gint>(offer.data.size()));
      },
      [](GtkClipboard*, gpointer) {}, const_cast<std::vector<Offer>*>(&offers));
}

// A 3 by 2 picture encoded as `format`.
std::string picture(const char* format) {
  // Width and height differ, so a mix-up of the two would show in size_of.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
  // A new pixbuf's pixels are uninitialised; filling it makes the encoded bytes definite.
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr));
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// The width and height of a picture, or 0 by 0 when it is none.
std::pair<int, int> size_of(const shell::Bytes& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Errors are not collected. What counts is whether the loader holds a pixbuf once it has been
  // closed.
  gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  // Borrowed from the loader, so the size is read before the loader is released.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  const std::pair<int, int> size =
      pixbuf ? std::pair(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))
             : std::pair(0, 0);
  g_object_unref(loader);
  return size;
}

TEST_F(GtkBackendsTest, ClipboardGivesCopiedFilesFirstThenTheImageAsPng) {
  const std::string png = picture("png");
  const std::string bmp = picture("bmp");
  // Three addresses, two answers: %20 is decoded to a space, the https address is dropped as not
  // local, and each file's type follows from its extension.
  const std::string uris = "file:///pictures/shot%201.png\r\nhttps://example.com/a.png\r\n"
                           "file:///pictures/notes.txt\r\n";
  struct Case {
    const char* name;
    std::vector<Offer> offers;
    // What the read answers: the files, the exact bytes, a PNG of the picture, an image that
    // never came, or nothing.
    std::vector<ClipboardFile> files = {};
    std::optional<std::string> bytes = std::nullopt;
    bool converted = false;
    // A case that sets none of these fields expects std::monostate, meaning there is no image at
    // all.
    bool undelivered = false;
  };
  // The first case offers the image before the list, so files must win by kind and not by
  // position. The half PNG still begins with a valid signature, so looking at the first bytes is
  // not enough to accept it.
  const Case cases[] = {
      {"copied files beside an image", {{"image/png", png}, {"text/uri-list", uris}},
       {{"/pictures/shot 1.png", "image/png"}, {"/pictures/notes.txt", "text/plain"}}},
      {"a list of remote addresses beside an image",
       {{"text/uri-list", "https://example.com/a.png\r\n"}, {"image/png", png}}, {}, png},
      {"the owner's own PNG", {{"image/png", png}}, {}, png},
      {"an image in another format", {{"image/bmp", bmp}}, {}, std::nullopt, true},
      {"another format called PNG", {{"image/png", bmp}}, {}, std::nullopt, true},
      {"an image its owner never gives", {{"image/png", "", true}}, {}, std::nullopt, false, true},
      {"an image no loader takes", {{"image/png", "not a picture"}}, {}, std::nullopt, false, true},
      {"a PNG cut short, as a broken-off transfer leaves it",
       {{"image/png", png.substr(0, png.size() / 2)}}, {}, std::nullopt, false, true},
      {"copied files that are not local, beside an image never given",
       {{"text/uri-list", "https://example.com/a.png\r\n"}, {"image/bmp", "", true}}, {},
       std::nullopt, false, true},
      {"text", {{"UTF8_STRING", "just text"}, {"text/plain", "just text"}}},
      {"nothing", {}},
  };
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(window), GDK_SELECTION_CLIPBOARD);
  shell::gtk::GtkClipboardReader reader(GTK_WIDGET(window));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtk_clipboard_set_with_data needs at least one target, so an empty clipboard is made by
    // clearing it.
    if (c.offers.empty())
      gtk_clipboard_clear(clipboard);
    else
      own_clipboard(clipboard, c.offers);
    // Shared with the callback for the same reason as in evaluate: a late answer must not write to
    // a frame that is gone.
    auto answer = std::make_shared<std::optional<ClipboardImage>>();
    reader.read_image([answer](ClipboardImage image) { *answer = std::move(image); });
    // This process is both owner and reader, so the same loop has to serve the request and deliver
    // the answer.
    ASSERT_TRUE(spin_until([&] { return answer->has_value(); }));
    const ClipboardImage& image = **answer;
    if (!c.files.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::vector<ClipboardFile>>(image));
      EXPECT_EQ(std::get<std::vector<ClipboardFile>>(image), c.files);
    } else if (c.bytes || c.converted) {
      ASSERT_TRUE(std::holds_alternative<shell::Bytes>(image));
      const shell::Bytes& bytes = std::get<shell::Bytes>(image);
      // The owner's own PNG must arrive untouched. A converted one is judged by format and size,
      // since an encoder's exact bytes are not fixed.
      if (c.bytes) {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *c.bytes);
      }
      EXPECT_TRUE(shell::desktop::is_png(bytes));
      EXPECT_EQ(size_of(bytes), std::pair(3, 2));
    } else if (c.undelivered) {
      // Kept apart from the empty answer: an image was announced but could not be had, which
      // differs from a clipboard without one.
      EXPECT_TRUE(std::holds_alternative<shell::desktop::UndeliveredImage>(image));
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(image));
    }
  }
  // The clipboard may hold the address of a case's offers, so ownership is given up before `cases`
  // goes out of scope.
  gtk_clipboard_clear(clipboard);
}

TEST(ContextMenu, LosesNavigationNewWindowsAndDownloadsAndTidiesSeparators) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  // Without navigation, new windows and downloads this leaves separator, Copy, two separators,
  // Paste, separator. The outer separators must go and the pair become one: Copy, separator,
  // Paste.
  const WebKitContextMenuAction actions[] = {
      WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_COPY,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
  };
  // WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION marks a separator in this list. Reading the menu back
  // gives the same value for separators, so both lists compare directly.
  for (WebKitContextMenuAction action : actions)
    webkit_context_menu_append(menu, action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  shell::gtk::strip_context_menu(menu);
  std::vector<WebKitContextMenuAction> left;
  // The list belongs to the menu and is not freed here.
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  EXPECT_EQ(left, (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                                                        WEBKIT_CONTEXT_MENU_ACTION_PASTE}));
  g_object_unref(menu);
}

TEST(ExtensionPattern, MatchesAnyLetterCase) {
  // The pattern is a glob, which distinguishes case, so each letter becomes a bracket with both
  // forms. In "mp4" the digit has no case and stays bare.
  EXPECT_EQ(shell::gtk::extension_pattern("md"), "*.[mM][dD]");
  EXPECT_EQ(shell::gtk::extension_pattern("mp4"), "*.[mM][pP]4");
  // A star in an extension is bracketed so that it matches itself and does not act as a wildcard.
  EXPECT_EQ(shell::gtk::extension_pattern("a*"), "*.[aA][*]");
}

}  // namespace
}  // namespace dreva::gtk_test
