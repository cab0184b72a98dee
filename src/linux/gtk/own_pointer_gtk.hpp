// Feeds our window's pointer crossings and left presses (GTK, UI thread) to
// OwnPointer, for the evdev listener's outside test of a click.
#pragma once

typedef struct _GtkWidget GtkWidget;  // same declaration as GTK's

namespace pocorin::linux::gtk {



// `window`: the toplevel; `view`: the widget that fills it and receives its presses.
void watchOwnPointer(GtkWidget* window, GtkWidget* view);

}  // namespace pocorin::linux::gtk
