// The GTK backend's screens (see shell_gtk.hpp for the other parts):
//  - the list of screens and their sizes in physical pixels;
//  - placement: centred on the primary monitor's work area at the start,
//    the ready sequence's spot on the work area of the window's monitor, the
//    same spot on the primary monitor's when the window comes back;
//  - where the window and the work areas are (logical pixels, as GTK has
//    them), and the screens' changes: monitors added or removed, the screen
//    resized (RandR), after which a window mostly off the screens comes back
//    (host/on_screen.hpp).
#include <algorithm>

#include "core/diag.hpp"
#include "shell_gtk.hpp"

namespace shell {
namespace {

// Floor division, so that positions left of or above the work area move the
// window there too.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

GdkMonitor* primaryMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

void GtkShell::centreOnWorkArea() {
  GdkMonitor* monitor = primaryMonitor(gtk_widget_get_display(window_));
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0;
  gint height = 0;
  gtk_window_get_default_size(GTK_WINDOW(window_), &width, &height);
  gtk_window_move(GTK_WINDOW(window_), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

ScreenList GtkShell::listScreens() {
  ScreenList list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {{}, "no display"};
  GdkWindow* own = window_ ? gtk_widget_get_window(window_) : nullptr;
  GdkMonitor* current = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const std::int64_t scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
    list.screens.push_back({geometry.width * scale, geometry.height * scale, monitor == current,
                            gdk_monitor_is_primary(monitor) != FALSE});
  }
  if (list.screens.empty()) list.error = "no screens found";
  return list;
}

void GtkShell::moveOnWorkArea(GdkMonitor* monitor, std::int64_t x, std::int64_t y) {
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const std::int64_t scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
  gtk_window_move(GTK_WINDOW(window_), static_cast<gint>(area.x + floorDiv(x, scale)),
                  static_cast<gint>(area.y + floorDiv(y, scale)));
}

void GtkShell::setPosition(std::int64_t x, std::int64_t y) {
  if (!window_) return;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkWindow* own = gtk_widget_get_window(window_);
  GdkMonitor* monitor = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
  moveOnWorkArea(monitor ? monitor : gdk_display_get_primary_monitor(display), x, y);
}

void GtkShell::placeOnPrimary(std::int64_t x, std::int64_t y) {
  if (window_) moveOnWorkArea(primaryMonitor(gtk_widget_get_display(window_)), x, y);
}

Desktop GtkShell::desktop() {
  Desktop desktop;
  if (!window_) return desktop;
  gint x = 0;
  gint y = 0;
  gint width = 0;
  gint height = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  desktop.window = {x, y, width, height};
  GdkDisplay* display = gtk_widget_get_display(window_);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    desktop.workAreas.push_back({area.x, area.y, area.width, area.height});
  }
  return desktop;
}

void GtkShell::watchScreens() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  g_signal_connect(display, "monitor-added", G_CALLBACK(&GtkShell::onMonitorAddedOrRemoved), this);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(&GtkShell::onMonitorAddedOrRemoved), this);
  GdkScreen* screen = gtk_widget_get_screen(window_);
  g_signal_connect(screen, "size-changed", G_CALLBACK(&GtkShell::onScreenChanged), this);
  g_signal_connect(screen, "monitors-changed", G_CALLBACK(&GtkShell::onScreenChanged), this);
}

void GtkShell::onMonitorAddedOrRemoved(GdkDisplay*, GdkMonitor*, gpointer self) {
  static_cast<GtkShell*>(self)->screensChanged();
}

void GtkShell::onScreenChanged(GdkScreen*, gpointer self) { static_cast<GtkShell*>(self)->screensChanged(); }

// One change of the screens comes as several signals, the monitors' new
// geometry among them: the window is looked at once, when they are all in.
void GtkShell::screensChanged() {
  if (screensPending_) return;
  screensPending_ = true;
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer self) -> gboolean {
    auto& shell = *static_cast<GtkShell*>(self);
    shell.screensPending_ = false;
    try {
      if (shell.visible()) keepOnScreen(shell, shell.options().startSpot);
    } catch (...) {
      diag::failed("keeping the window on a screen");
    }
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

}  // namespace shell
