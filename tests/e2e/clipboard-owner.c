// Holds the X clipboard the way a web browser does after a copy: the same selection as
// text/html and as text, both offered at once (xclip offers one target only). Prints "ready"
// once it owns the clipboard and serves it until it is ended.
//   clipboard-owner HTML_FILE TEXT_FILE
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

enum { HTML, TEXT };

static char* html;
static char* text;

static void on_get(GtkClipboard* clipboard, GtkSelectionData* data, guint info, gpointer user) {
  (void)clipboard, (void)user;
  if (info == HTML)
    gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8, (const guchar*)html,
                           (gint)strlen(html));
  else
    gtk_selection_data_set_text(data, text, -1);
}

static void on_clear(GtkClipboard* clipboard, gpointer user) {
  (void)clipboard, (void)user;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3 || !g_file_get_contents(argv[1], &html, NULL, NULL) ||
      !g_file_get_contents(argv[2], &text, NULL, NULL)) {
    fprintf(stderr, "usage: clipboard-owner HTML_FILE TEXT_FILE\n");
    return 2;
  }
  const GtkTargetEntry targets[] = {
      {"text/html", 0, HTML},
      {"UTF8_STRING", 0, TEXT},
      {"text/plain;charset=utf-8", 0, TEXT},
      {"STRING", 0, TEXT},
  };
  if (!gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets,
                                   G_N_ELEMENTS(targets), on_get, on_clear, NULL))
    return 1;
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
