// What single 2D canvas calls cost in WebKitGTK with the shell's settings
// (Skia painting on the CPU, software GL on the thread that asks, the canvas
// drawn in memory): loads costs.html in an off-screen web view and prints
// the page's timings, microseconds per call. With --window the view is in a
// window of its own on the display (display frames then come as they would
// for the program), as worker.html wants.
//
//   bench/canvas_costs/run      (builds this next to it, needs a display)
//   bench/canvas_costs/run --worker   (worker.html, both ways)
#include <stdio.h>
#include <webkit2/webkit2.h>

// The page reports through its title: "DONE <name>=<us>us ...".
static void onTitle(WebKitWebView* view, GParamSpec* spec, gpointer data) {
  (void)spec;
  (void)data;
  const char* title = webkit_web_view_get_title(view);
  if (title && g_str_has_prefix(title, "DONE ")) {
    printf("%s\n", title + 5);
    gtk_main_quit();
  }
}

int main(int argc, char** argv) {
  const gboolean windowed = argc == 3 && g_str_equal(argv[1], "--window");
  if (argc != 2 && !windowed) {
    fprintf(stderr, "usage: canvas_costs [--window] file:///path/page.html\n");
    return 2;
  }
  const char* uri = argv[argc - 1];
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", FALSE);
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  gtk_init(&argc, &argv);
  GtkWidget* window = windowed ? gtk_window_new(GTK_WINDOW_TOPLEVEL) : gtk_offscreen_window_new();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_widget_set_size_request(view, 300, 300);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_main();
  return 0;
}
