#include "own_pointer_gtk.hpp"

#include <gtk/gtk.h>

#include "linux/input/own_pointer.hpp"

namespace pocorin::linux::gtk {

namespace {

gboolean onEnter(GtkWidget*, GdkEventCrossing* event, gpointer) {
  input::OwnPointer::instance().entered(input::fromServerTime(event->time, input::monotonicNow()));
  return FALSE;
}

gboolean onLeave(GtkWidget*, GdkEventCrossing* event, gpointer) {
  // Into a window inside ours (the view's own) is no leaving.
  if (event->detail != GDK_NOTIFY_INFERIOR) input::OwnPointer::instance().left(input::fromServerTime(event->time, input::monotonicNow()));
  return FALSE;
}

gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer) {
  // GTK adds GDK_2BUTTON_PRESS after the second of two quick presses; the
  // press itself came as a press.
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    input::OwnPointer::instance().pressed(input::fromServerTime(event->time, input::monotonicNow()));
  }
  return FALSE;
}

}  // namespace

void watchOwnPointer(GtkWidget* window, GtkWidget* view) {
  gtk_widget_add_events(window, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(window, "enter-notify-event", G_CALLBACK(&onEnter), nullptr);
  g_signal_connect(window, "leave-notify-event", G_CALLBACK(&onLeave), nullptr);
  gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(&onPress), nullptr);
}

}  // namespace pocorin::linux::gtk
