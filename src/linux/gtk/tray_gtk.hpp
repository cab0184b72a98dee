// The tray icon on Linux: a StatusNotifierItem with its menu over dbusmenu,
// through libayatana-appindicator3. What the menu holds and does is
// host/tray.hpp's; this is only the icon's plumbing:
//  - it watches the session bus for a StatusNotifierWatcher (the panel of
//    KDE, XFCE, Cinnamon, MATE, LXQt, waybar/swaybar; GNOME only with its
//    AppIndicator extension) and publishes the item when one is there;
//  - with none there (or no session bus) it prints one line and adds
//    nothing: no icon, and the rest of the program runs as before;
//  - the toggle's label follows the window (refresh());
//  - the item's secondary activation (a middle click in most panels) shows
//    the window and brings it to the front, as a primary click on the icon
//    does on Windows. The library answers no primary activation (the
//    item's Activate), so panels open the menu on a primary click.
// UI thread only. Private to the GTK backend.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "host/tray.hpp"

namespace shell {

inline constexpr const char* kNoTrayLine = "[Linux] No tray icon: no StatusNotifierWatcher on the session bus";

class GtkTray {
 public:
  // `menu` outlives the tray; `iconName` (also the item's id) is looked up
  // in the icon theme by the panel that shows the item.
  GtkTray(std::string title, std::string iconName, TrayMenu& menu);
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;
  // Takes the item off the bus.
  ~GtkTray();

  // Starts watching for the watcher; returns at once.
  void start();
  // The toggle says what it does now.
  void refresh();

 private:
  void publish();
  GtkWidget* addItem(const TrayEntry& entry);
  // C callbacks: none lets an exception escape.
  static void onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void onActivate(GtkMenuItem* item, gpointer self);
  static GDBusMessage* onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer);

  std::string title_;
  std::string iconName_;
  TrayMenu& menu_;
  guint watch_ = 0;
  guint filter_ = 0;  // on the session bus, for ever once added
  bool reported_ = false;
  GObject* indicator_ = nullptr;  // the AppIndicator, once published
  GtkWidget* gtkMenu_ = nullptr;  // owned (a floating reference sunk)
  GtkWidget* toggle_ = nullptr;   // owned by the menu
};

}  // namespace shell
