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

void on_pixbuf(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto read = take(data);
  gchar* buffer = nullptr;
  gsize size = 0;
  // Only an offered image gets here: a missing picture is the owner's failure, not "no image".
  if (!pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr))
    return read->done(desktop::UndeliveredImage{});
  GCharPtr owned(buffer);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  read->done(Bytes(bytes, bytes + size));
}

void on_png(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  auto read = take(data);
  gint length = 0;
  const guchar* raw =
      selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
  Bytes bytes = raw && length > 0 ? Bytes(raw, raw + length) : Bytes{};
  if (desktop::is_png(bytes)) return read->done(std::move(bytes));
  // An owner that calls something else image/png: GTK's loaders decode what it is.
  gtk_clipboard_request_image(clipboard, on_pixbuf, pass(std::move(read)));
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
  read_picture(clipboard, std::move(read));
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
  auto read = take(data);
  if (atoms && count > 0) read->targets.assign(atoms, atoms + count);
  if (read->offers("text/uri-list"))
    return gtk_clipboard_request_uris(clipboard, on_uris, pass(std::move(read)));
  read_picture(clipboard, std::move(read));
}

}  // namespace

GtkClipboardReader::GtkClipboardReader(GtkWidget* widget)
    : clipboard_(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD)) {}

void GtkClipboardReader::read_image(std::function<void(ClipboardImage)> done) {
  gtk_clipboard_request_targets(clipboard_, on_targets,
                                pass(std::make_unique<Read>(Read{std::move(done), {}})));
}

}  // namespace dreva::shell::gtk
