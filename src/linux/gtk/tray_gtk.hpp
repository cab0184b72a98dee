// The tray icon on Linux: a StatusNotifierItem of our own, exported with
// GDBus, and its menu over dbusmenu through libdbusmenu-glib's server. What
// the menu holds and does is host/tray.hpp's; this is only the icon's
// plumbing:
//  - it watches the session bus for a StatusNotifierWatcher (the panel of
//    KDE, XFCE, Cinnamon, MATE, LXQt, waybar/swaybar; GNOME only with its
//    AppIndicator extension) and publishes the item when one is there: the
//    object /StatusNotifierItem (org.kde.StatusNotifierItem), the name
//    org.kde.StatusNotifierItem-<pid>-1, registered with the watcher, again
//    whenever a watcher comes back (a panel restarted);
//  - with none there (or no session bus) it prints one line and adds
//    nothing: no icon, and the rest of the program runs as before;
//  - the item is no menu (ItemIsMenu false): a primary click on the icon
//    (Activate) shows the window and brings it to the front, as on Windows;
//    so does a secondary one (SecondaryActivate, a middle click in most
//    panels). Panels open the menu on a right click from the item's Menu
//    object; a panel that asks the item for it (ContextMenu) gets the same
//    entries as a GTK pop-up where it says;
//  - the icon: its name, and the embedded window icon as pixels
//    (IconPixmap) for panels that find no "pocorin" in the icon theme (a run
//    from the build folder);
//  - the toggle's label follows the window (refresh()).
// The menu's protocol (layout revisions, property updates, events, the
// about-to-show calls panels make) is libdbusmenu-glib's: a small, settled
// library in Debian whose server every panel has met, where a hand-written
// com.canonical.dbusmenu would be more code to get the same quirks right.
// No timers: everything happens on a bus message. UI thread only (GDBus
// calls the handlers in the main context). Private to the GTK backend.
#pragma once

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "host/tray.hpp"

namespace pocorin::linux::gtk {

inline constexpr const char* kNoTrayLine = "[Linux] No tray icon: no StatusNotifierWatcher on the session bus";

// One image of an item's IconPixmap: ARGB32 in network byte order (A, R, G,
// B for each pixel), rows top down without padding. `pixels` are 8-bit RGB
// or RGBA (`channels` 3 or 4, GdkPixbuf's layout) with `rowstride` bytes from
// one row to the next; RGB is taken as opaque.
struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};
IconPixmap iconPixmap(const std::uint8_t* pixels, int width, int height, int rowstride, int channels);

class GtkTray {
 public:
  // `menu` outlives the tray; `iconName` (also the item's id) is looked up
  // in the icon theme by the panel that shows the item; `icon` (may be
  // null, not kept) gives the pixels offered beside the name.
  GtkTray(std::string title, std::string iconName, GdkPixbuf* icon, host::TrayMenu& menu);
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;
  // Takes the item and its menu off the bus and releases the name.
  ~GtkTray();

  // Starts watching for the watcher; returns at once.
  void start();
  // The toggle says what it does now.
  void refresh();

 private:
  void publish(GDBusConnection* bus);
  void registerItem();
  void buildMenu();
  void popUpMenu(int x, int y);
  GVariant* property(const gchar* name) const;  // floating, or null
  // C callbacks: none lets an exception escape.
  static void onWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar*, gpointer self);
  static void onNameAcquired(GDBusConnection*, const gchar*, gpointer self);
  static void onNameLost(GDBusConnection*, const gchar*, gpointer self);
  static void onRegistered(GObject* bus, GAsyncResult* result, gpointer);
  static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError** error, gpointer self);
  static void onMenuItemActivated(DbusmenuMenuitem* item, guint, gpointer self);
  static void onPopUpItem(GtkMenuItem* item, gpointer self);

  std::string title_;
  std::string iconName_;
  std::string busName_;  // org.kde.StatusNotifierItem-<pid>-1
  host::TrayMenu& menu_;
  std::vector<IconPixmap> pixmaps_;
  guint watch_ = 0;
  guint owner_ = 0;      // the request for busName_
  guint object_ = 0;     // the item's registration on bus_
  bool nameOwned_ = false;
  bool nameRefused_ = false;  // another owns busName_: registered by object path
  bool watcherThere_ = false;
  bool reported_ = false;
  GObjectPtr<GDBusConnection> bus_;  // once published
  GObjectPtr<DbusmenuMenuitem> root_;
  GObjectPtr<DbusmenuServer> server_;
  DbusmenuMenuitem* toggle_ = nullptr;  // owned by root_
  struct WidgetDestroy {
    void operator()(GtkWidget* widget) const;
  };
  std::unique_ptr<GtkWidget, WidgetDestroy> popUp_;  // the ContextMenu pop-up, a sunk reference
};

}  // namespace pocorin::linux::gtk
