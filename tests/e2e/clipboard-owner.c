// Holds the X clipboard the way a web browser does after a copy: several forms of one thing
// offered at once (xclip offers one target only), such as a selection as text/html and as text,
// or a copied image as image/png and as the HTML of its <img>. Each TYPE is a MIME type offered
// as the bytes of its FILE, or "text", offered under the X text targets; a TYPE written "!TYPE"
// is offered, but the owner ends when asked for it, as a program that quits or crashes does.
// Prints "ready" once it owns the clipboard and serves it until it is ended.
//   clipboard-owner TYPE FILE [TYPE FILE]...
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char* text_targets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};

struct form {
  const char* type;
  char* bytes;
  gsize length;
};

static struct form* forms;

static void on_get(GtkClipboard* clipboard, GtkSelectionData* data, guint info, gpointer user) {
  (void)clipboard, (void)user;
  const struct form* form = &forms[info];
  if (form->type[0] == '!') _exit(0);
  if (strcmp(form->type, "text") == 0)
    gtk_selection_data_set_text(data, form->bytes, (gint)form->length);
  else
    gtk_selection_data_set(data, gdk_atom_intern(form->type, FALSE), 8,
                           (const guchar*)form->bytes, (gint)form->length);
}

static void on_clear(GtkClipboard* clipboard, gpointer user) {
  (void)clipboard, (void)user;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const int count = (argc - 1) / 2;
  if (argc < 3 || argc % 2 == 0) {
    fprintf(stderr, "usage: clipboard-owner TYPE FILE [TYPE FILE]...\n");
    return 2;
  }
  forms = g_new0(struct form, count);
  GArray* targets = g_array_new(FALSE, TRUE, sizeof(GtkTargetEntry));
  for (int i = 0; i < count; i++) {
    forms[i].type = argv[1 + 2 * i];
    if (!g_file_get_contents(argv[2 + 2 * i], &forms[i].bytes, &forms[i].length, NULL)) {
      fprintf(stderr, "clipboard-owner: cannot read %s\n", argv[2 + 2 * i]);
      return 2;
    }
    if (strcmp(forms[i].type, "text") == 0) {
      for (size_t t = 0; t < G_N_ELEMENTS(text_targets); t++) {
        GtkTargetEntry entry = {(gchar*)text_targets[t], 0, (guint)i};
        g_array_append_val(targets, entry);
      }
    } else {
      GtkTargetEntry entry = {(gchar*)forms[i].type + (forms[i].type[0] == '!'), 0, (guint)i};
      g_array_append_val(targets, entry);
    }
  }
  if (!gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                   (GtkTargetEntry*)targets->data, targets->len, on_get, on_clear,
                                   NULL))
    return 1;
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
