// A stand-in for a file manager: a small window at the right of the screen that, when the
// pointer presses it, starts an X drag offering its arguments as text/uri-list, the way a file
// manager offers dragged files. xdotool then carries the drag onto the program's window.
// Prints "ready" once its window is mapped and "ended ok" or "ended failed" when the drag ends.
//   drag-source X Y PATH...
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char** uris;

static void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                        guint info, guint time, gpointer user) {
  (void)widget, (void)context, (void)info, (void)time, (void)user;
  gtk_selection_data_set_uris(data, uris);
}

static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer user) {
  (void)user;
  GtkTargetList* targets = gtk_target_list_new(NULL, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  gtk_drag_begin_with_coordinates(widget, targets, GDK_ACTION_COPY, 1, (GdkEvent*)event,
                                  (int)event->x, (int)event->y);
  gtk_target_list_unref(targets);
  return TRUE;
}

static gboolean on_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result,
                          gpointer user) {
  (void)widget, (void)context, (void)user;
  printf("ended failed %d\n", (int)result);
  fflush(stdout);
  return TRUE;
}

static void on_end(GtkWidget* widget, GdkDragContext* context, gpointer user) {
  (void)widget, (void)user;
  // drag-failed comes before drag-end; a drop the target finished has an action.
  if (gdk_drag_context_get_selected_action(context) != 0) printf("ended ok\n");
  fflush(stdout);
}

static void on_map(GtkWidget* widget, GdkEvent* event, gpointer user) {
  (void)widget, (void)event, (void)user;
  printf("ready\n");
  fflush(stdout);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: drag-source X Y PATH...\n");
    return 2;
  }
  uris = g_new0(char*, argc - 2);
  for (int i = 3; i < argc; i++) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), NULL);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
