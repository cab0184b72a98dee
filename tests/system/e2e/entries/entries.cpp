// A test program, not the product: one GTK 3 window titled "Entries" with a
// normal entry (named "normal") above a password entry (visibility off,
// named "secret"), for the password-field checks of tests/system/e2e. It
// prints "entries: ready" once shown, and on each line "focus normal" or
// "focus secret" read from standard input it gives that entry the focus
// and answers "entries: focused <name>". Everything typed stays in the entries.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

GtkWidget* normal = nullptr;
GtkWidget* secret = nullptr;

gboolean onCommand(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  g_strchomp(line);
  GtkWidget* target = std::strcmp(line, "focus normal") == 0 ? normal
                      : std::strcmp(line, "focus secret") == 0 ? secret
                                                              : nullptr;
  if (target) {
    gtk_widget_grab_focus(target);
    std::printf("entries: focused %s\n", target == normal ? "normal" : "secret");
    std::fflush(stdout);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

gboolean onShown(gpointer) {
  std::printf("entries: ready\n");
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Entries");
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 120);
  gtk_window_move(GTK_WINDOW(window), 40, 40);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  normal = gtk_entry_new();
  gtk_widget_set_name(normal, "normal");
  secret = gtk_entry_new();
  gtk_widget_set_name(secret, "secret");
  gtk_entry_set_visibility(GTK_ENTRY(secret), FALSE);
  gtk_box_pack_start(GTK_BOX(box), normal, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), secret, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  g_timeout_add(200, onShown, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onCommand, nullptr);
  gtk_main();
  return 0;
}
