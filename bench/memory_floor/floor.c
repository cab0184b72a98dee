// The memory floor: a bare WebKitGTK view in a window like the program's
// (300 x 300, undecorated, kept above, an RGBA visual, a transparent view,
// composited always, the canvas drawn in memory), with the program's web
// context settings (ephemeral, the same memory budget and cache model) and
// its engine environment, showing an empty transparent page, or URI when
// given. What the program holds above this is its own. Prints "loaded" once
// the page has loaded and runs until it is ended.
//
//   build-bench/memory_floor [URI]      (bench/run builds it; needs a display)
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean clearWindow(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)widget;
  (void)data;
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED) {
    printf("loaded\n");
    fflush(stdout);
  }
}

static void enableFeature(WebKitSettings* settings, const char* name) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (strcmp(webkit_feature_get_identifier(feature), name) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

int main(int argc, char** argv) {
  if (argc > 2) {
    fprintf(stderr, "usage: memory_floor [URI]\n");
    return 2;
  }
  // The program's engine environment, unless already set.
  g_setenv("MESA_SHADER_CACHE_DISABLE", "true", FALSE);
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", FALSE);
  g_setenv("JSC_largeHeapSize", "4194304", FALSE);
  g_setenv("JSC_useGenerationalGC", "false", FALSE);
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);

  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 300);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.2);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 30.0);
  WebKitWebsiteDataManager* ephemeral = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", ephemeral, "memory-pressure-settings", pressure, NULL));
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-developer-extras", FALSE, "enable-page-cache", FALSE,
               "enable-html5-local-storage", FALSE, "enable-html5-database", FALSE, "enable-webaudio", FALSE,
               "enable-webrtc", FALSE, "enable-media-stream", FALSE, NULL);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  enableFeature(settings, "UseDamagingInformationForCompositing");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      "html, body { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Pocorin memory floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(clearWindow), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, NULL));
  gtk_widget_set_can_focus(view, FALSE);
  const GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  if (argc == 2) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!DOCTYPE html><html><body style=\"background: transparent\"></body></html>", NULL);
  }
  gtk_main();
  return 0;
}
