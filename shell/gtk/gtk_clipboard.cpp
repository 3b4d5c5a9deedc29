#include "shell/gtk/gtk_clipboard.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"

namespace dreva::shell::gtk {
namespace {

using desktop::ClipboardImage;

// One read in flight: it passes from callback to callback as user data, and answers once.
struct Read {
  std::function<void(ClipboardImage)> done;
  std::vector<GdkAtom> targets;

  bool offers(const char* target) const {
    const GdkAtom atom = gdk_atom_intern_static_string(target);
    for (GdkAtom offered : targets)
      if (offered == atom) return true;
    return false;
  }
};

gpointer pass(std::unique_ptr<Read> read) { return read.release(); }
std::unique_ptr<Read> take(gpointer data) {
  return std::unique_ptr<Read>(static_cast<Read*>(data));
}

// Only an offered image gets here: a missing picture is the owner's failure, not "no image".
ClipboardImage png_of(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr))
    return desktop::UndeliveredImage{};
  GCharPtr owned(buffer);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  return Bytes(bytes, bytes + size);
}

void on_pixbuf(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) { take(data)->done(png_of(pixbuf)); }

// What GTK's loaders make of the bytes; a picture cut short is none.
ClipboardImage decoded(const Bytes& bytes) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  const bool whole = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || !whole) return desktop::UndeliveredImage{};
  return png_of(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

void on_png(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
  auto read = take(data);
  gint length = 0;
  const guchar* raw =
      selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
  Bytes bytes = raw && length > 0 ? Bytes(raw, raw + length) : Bytes{};
  if (desktop::is_whole_png(bytes)) return read->done(std::move(bytes));
  // What came is all there is: an owner whose transfer broke off (xclip's, asked while an answer
  // was still being closed, sends a large image cut short or not at all) leaves the next request
  // unanswered for good. An owner that calls something else image/png is decoded here.
  read->done(bytes.empty() ? ClipboardImage(desktop::UndeliveredImage{}) : decoded(bytes));
}

// A step of a read that asks the owner for something.
using Step = void (*)(GtkClipboard*, std::unique_ptr<Read>);

struct Deferred {
  GtkClipboard* clipboard;
  std::unique_ptr<Read> read;
  Step step;
};

// Runs STEP once GTK is done with the answer whose callback is running. Asked from inside that
// callback, the next request shares the retrieval GTK is still closing, and xclip then answers the
// next large image cut off at once and the one after that never, until it is started again.
void after_this_answer(GtkClipboard* clipboard, std::unique_ptr<Read> read, Step step) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto& next = *static_cast<Deferred*>(data);
        next.step(next.clipboard, std::move(next.read));
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Deferred>(Deferred{clipboard, std::move(read), step}).release(),
      [](gpointer data) { std::unique_ptr<Deferred> owned(static_cast<Deferred*>(data)); });
}

void read_picture(GtkClipboard* clipboard, std::unique_ptr<Read> read) {
  // The owner's own PNG bytes travel unchanged; any other image is decoded and written as PNG.
  if (read->offers("image/png"))
    return gtk_clipboard_request_contents(clipboard, gdk_atom_intern_static_string("image/png"),
                                          on_png, pass(std::move(read)));
  if (gtk_targets_include_image(read->targets.data(), static_cast<gint>(read->targets.size()),
                                FALSE))
    return gtk_clipboard_request_image(clipboard, on_pixbuf, pass(std::move(read)));
  read->done(std::monostate{});
}

void on_uris(GtkClipboard* clipboard, gchar** uris, gpointer data) {
  auto read = take(data);
  std::vector<std::string> list;
  // GTK frees the list after this call, as it does the targets and the picture.
  for (gchar** uri = uris; uri && *uri; ++uri) list.emplace_back(*uri);
  std::vector<desktop::ClipboardFile> files = desktop::local_files_of(list);
  if (!files.empty()) return read->done(std::move(files));
  after_this_answer(clipboard, std::move(read), read_picture);
}

void read_offered(GtkClipboard* clipboard, std::unique_ptr<Read> read) {
  if (read->offers("text/uri-list"))
    return gtk_clipboard_request_uris(clipboard, on_uris, pass(std::move(read)));
  read_picture(clipboard, std::move(read));
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
  auto read = take(data);
  if (atoms && count > 0) read->targets.assign(atoms, atoms + count);
  after_this_answer(clipboard, std::move(read), read_offered);
}

}  // namespace

GtkClipboardReader::GtkClipboardReader(GtkWidget* widget)
    : clipboard_(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD)) {}

void GtkClipboardReader::read_image(std::function<void(ClipboardImage)> done) {
  gtk_clipboard_request_targets(clipboard_, on_targets,
                                pass(std::make_unique<Read>(Read{std::move(done), {}})));
}

}  // namespace dreva::shell::gtk
