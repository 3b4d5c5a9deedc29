/*
 * Shows GTK file choosers and message boxes without blocking and passes the user's choice to the
 * caller's `done` from the "response" signal. Each dialog has its own small heap state, owned by
 * the signal connection, so requests share nothing but the parent window. File requests are set up
 * in open or save and then go through run_chooser, which lets the paths be read before it destroys
 * the chooser; a message box is destroyed before its answer is given.
 */
#include "shell/gtk/gtk_dialogs.hpp"

#include <cctype>
#include <memory>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::gtk {
namespace {

// What a chooser's "response" handler needs; freed when the chooser is.
struct ChooserState {
  std::function<void(GtkFileChooser*, gint)> on_response;
};

void add_filters(GtkFileChooser* chooser, const std::vector<desktop::DialogFilter>& filters) {
  for (const desktop::DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& extension : f.extensions)
      gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item; item = item->next) {
    // GTK hands over both the list and its strings: each string is freed here, the nodes alone by
    // g_slist_free below.
    GCharPtr path(static_cast<gchar*>(item->data));
    if (path) paths.emplace_back(path.get());
  }
  g_slist_free(files);
  return paths;
}

// What a message box's "response" handler needs; freed when the box is.
struct MessageState {
  std::function<void(desktop::MessageAnswer)> done;
  bool question = false;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<MessageState*>(data);
  // Taken out of the state first, because destroying the box drops the signal connection that owns
  // it; nothing after the destroy may read `state`.
  auto done = std::move(state->done);
  const bool question = state->question;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (!done) return;
  // Escape and the close button count as No.
  if (!question)
    done(desktop::MessageAnswer::Ok);
  else
    done(response == GTK_RESPONSE_YES ? desktop::MessageAnswer::Yes : desktop::MessageAnswer::No);
}

// A message names paths, which have no blank to break at: a long one made the box wider than
// the screen, and the cause after it could not be read.
void wrap_anywhere(GtkMessageDialog* dialog) {
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* child = children; child; child = child->next)
    if (GTK_IS_LABEL(child->data))
      gtk_label_set_line_wrap_mode(GTK_LABEL(child->data), PANGO_WRAP_WORD_CHAR);
  g_list_free(children);
}

// False for a path that does not exist, which open and save then treat as a file name.
bool is_folder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

// Shows `chooser` without blocking; `on_response` runs once, then the chooser is released.
void run_chooser(GtkFileChooserNative* chooser,
                 std::function<void(GtkFileChooser*, gint)> on_response) {
  auto state = std::make_unique<ChooserState>(ChooserState{std::move(on_response)});
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* s = static_cast<ChooserState*>(data);
        auto handler = std::move(s->on_response);
        // Runs while the chooser still exists, since the handlers from open and save read the
        // chosen files from it.
        if (handler) handler(GTK_FILE_CHOOSER(dialog), response);
        // Destroying a native dialog does not release the caller's reference, hence the unref that
        // follows.
        gtk_native_dialog_destroy(dialog);
        g_object_unref(dialog);  // the reference run_chooser kept
      }),
      state.release(),
      [](gpointer data, GClosure*) {
        std::unique_ptr<ChooserState>(static_cast<ChooserState*>(data));
      },
      GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

// Builds a glob that ignores the case of letters by giving each one a two-character set: "mp3"
// becomes "*.[mM][pP]3" and "tar.gz" becomes "*.[tT][aA][rR].[gG][zZ]". The extension comes
// without its leading dot, which is added here; an empty one leaves "*.".
std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // isalpha and the case functions are undefined for negative values other than EOF, which bytes
    // above 127 become where plain char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Glob characters of the extension are matched as themselves.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

GtkDialogs::GtkDialogs(GtkWindow* parent) : parent_(parent) {
  // GObject sets parent_ to null when the window goes away, so a later dialog opens without a
  // parent instead of using a dangling pointer.
  if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

GtkDialogs::~GtkDialogs() {
  // Unregisters the address of parent_, or GObject would later write null into this destroyed
  // object; a parent_ that is already null has nothing left registered.
  if (parent_)
    g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

void GtkDialogs::open(const desktop::OpenRequest& request,
                      std::function<void(std::vector<std::string>)> done) {
  const GtkFileChooserAction action =
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = request.title.value_or(request.directory ? "打开文件夹" : "打开文件");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent_, action, nullptr, nullptr);
  auto* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(as_chooser, request.multiple);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  if (!request.directory) add_filters(as_chooser, request.filters);
  if (request.default_path) {
    // An existing folder is where the chooser starts; anything else is taken as a file to
    // preselect in its own folder.
    if (is_folder(*request.default_path))
      gtk_file_chooser_set_current_folder(as_chooser, request.default_path->c_str());
    else
      gtk_file_chooser_set_filename(as_chooser, request.default_path->c_str());
  }
  run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, gint response) {
    done(response == GTK_RESPONSE_ACCEPT ? chosen_paths(c) : std::vector<std::string>{});
  });
}

void GtkDialogs::save(const desktop::SaveRequest& request,
                      std::function<void(std::optional<std::string>)> done) {
  const std::string title = request.title.value_or("保存");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  add_filters(as_chooser, request.filters);
  if (request.default_path) {
    const std::string& path = *request.default_path;
    // Splits the suggestion at its last slash: /home/docs/a.md starts in /home/docs with the name
    // a.md, while a bare a.md sets just the name. A path that is itself a folder is tested before
    // the split, or /home/docs would suggest a file called docs in /home.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      gtk_file_chooser_set_current_name(as_chooser, path.c_str());
    } else if (is_folder(path)) {
      gtk_file_chooser_set_current_folder(as_chooser, path.c_str());
    } else {
      // For /a.md the slash is at 0 and substr(0, 0) would be empty, so the root is named
      // outright.
      const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
      gtk_file_chooser_set_current_folder(as_chooser, folder.c_str());
      gtk_file_chooser_set_current_name(as_chooser, path.substr(slash + 1).c_str());
    }
  }
  run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, gint response) {
    std::vector<std::string> paths =
        response == GTK_RESPONSE_ACCEPT ? chosen_paths(c) : std::vector<std::string>{};
    // nullopt stands for a cancelled dialog and for an accepted one that yields no path.
    done(paths.empty() ? std::nullopt : std::optional(paths.front()));
  });
}

void GtkDialogs::message(const desktop::MessageRequest& request,
                         std::function<void(desktop::MessageAnswer)> done) {
  const GtkMessageType type = request.kind == desktop::MessageKind::Error     ? GTK_MESSAGE_ERROR
                              : request.kind == desktop::MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                                              : GTK_MESSAGE_INFO;
  const bool question = request.buttons == desktop::MessageButtons::YesNo;
  // "%s": the message is the page's text, never a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      question ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", request.message.c_str());
  if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
  wrap_anywhere(GTK_MESSAGE_DIALOG(dialog));
  auto state = std::make_unique<MessageState>(MessageState{std::move(done), question});
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_message_response), state.release(),
      [](gpointer data, GClosure*) {
        std::unique_ptr<MessageState>(static_cast<MessageState*>(data));
      },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace dreva::shell::gtk
