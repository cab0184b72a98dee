// The tray icon on Linux; see tray_gtk.hpp.
#include "tray_gtk.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <utility>

#include "core/diag.hpp"

namespace shell {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kCommandKey = "pocorin-tray-command";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

}  // namespace

GtkTray::GtkTray(std::string title, std::string iconName, TrayMenu& menu)
    : title_(std::move(title)), iconName_(std::move(iconName)), menu_(menu) {}

GtkTray::~GtkTray() {
  if (watch_) g_bus_unwatch_name(watch_);
  if (indicator_) g_object_unref(indicator_);
  if (gtkMenu_) {
    gtk_widget_destroy(gtkMenu_);
    g_object_unref(gtkMenu_);
  }
}

void GtkTray::start() {
  if (watch_) return;
  // The watcher's name on the session bus; its owner answers the item's
  // registration. Both callbacks come from GLib's loop, never in between.
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &GtkTray::onWatcherAppeared,
                            &GtkTray::onWatcherVanished, this, nullptr);
}

// Set when the item's secondary activation arrives, read by the toggle's
// handler that the library then runs. Process-wide: the filter may still run
// on GDBus's thread while the tray goes.
std::atomic<bool> secondaryAsked{false};

GDBusMessage* GtkTray::onMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
      g_strcmp0(g_dbus_message_get_interface(message), kItemInterface) == 0) {
    const gchar* member = g_dbus_message_get_member(message);
    if (g_strcmp0(member, "SecondaryActivate") == 0 || g_strcmp0(member, "XAyatanaSecondaryActivate") == 0) {
      secondaryAsked.store(true);
    }
  }
  return message;
}

void GtkTray::onWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    // The library's connection: the process's one session bus connection.
    if (!tray.filter_ && bus) tray.filter_ = g_dbus_connection_add_filter(bus, &GtkTray::onMessage, nullptr, nullptr);
    tray.publish();
  } catch (...) {
    diag::failed("publishing the tray icon");
  }
}

void GtkTray::onWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto& tray = *static_cast<GtkTray*>(self);
  // Once, and only while there is no icon: a watcher that goes later (a
  // panel restarted) is the library's to follow.
  if (tray.indicator_ || tray.reported_) return;
  tray.reported_ = true;
  diag::line(kNoTrayLine);
}

void GtkTray::publish() {
  if (indicator_) return;
  gtkMenu_ = gtk_menu_new();
  g_object_ref_sink(gtkMenu_);
  const std::vector<TrayEntry> entries = menu_.entries();
  for (const TrayEntry& entry : entries) {
    if (entry.command == TrayCommand::Close) {
      gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu_), gtk_separator_menu_item_new());
    }
    GtkWidget* item = addItem(entry);
    if (entry.command == TrayCommand::ShowHide) toggle_ = item;
  }
  gtk_widget_show_all(gtkMenu_);

  AppIndicator* indicator =
      app_indicator_new(iconName_.c_str(), iconName_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator, title_.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(gtkMenu_));
  // The library answers a secondary activation by activating an item of the
  // menu, the toggle here, which then shows the window instead of toggling.
  app_indicator_set_secondary_activate_target(indicator, toggle_);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = G_OBJECT(indicator);
}

GtkWidget* GtkTray::addItem(const TrayEntry& entry) {
  GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
  g_object_set_data(G_OBJECT(item), kCommandKey, GINT_TO_POINTER(static_cast<int>(entry.command) + 1));
  g_signal_connect(item, "activate", G_CALLBACK(&GtkTray::onActivate), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu_), item);
  return item;
}

void GtkTray::onActivate(GtkMenuItem* item, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    const int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey));
    if (stored <= 0) return;
    const auto command = static_cast<TrayCommand>(stored - 1);
    if (command == TrayCommand::ShowHide && secondaryAsked.exchange(false)) {
      tray.menu_.clicked();
      return;
    }
    tray.menu_.choose(command);
  } catch (...) {
    diag::failed("a tray menu item");
  }
}

void GtkTray::refresh() {
  if (!toggle_) return;
  for (const TrayEntry& entry : menu_.entries()) {
    if (entry.command == TrayCommand::ShowHide) gtk_menu_item_set_label(GTK_MENU_ITEM(toggle_), entry.label.c_str());
  }
}

}  // namespace shell
