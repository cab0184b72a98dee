// The tray icon on Linux; see tray_gtk.hpp.
#include "tray_gtk.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "core/diag.hpp"

namespace shell {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kCommandKey = "pocorin-tray-command";

}  // namespace

GtkTray::GtkTray(std::string title, std::string iconName, TrayMenu& menu)
    : title_(std::move(title)), iconName_(std::move(iconName)), menu_(menu) {}

GtkTray::~GtkTray() {
  if (watch_) g_bus_unwatch_name(watch_);
  if (indicator_) g_object_unref(indicator_);
  if (gtkMenu_) gtk_widget_destroy(gtkMenu_);
}

void GtkTray::start() {
  if (watch_) return;
  // The watcher's name on the session bus; its owner answers the item's
  // registration. Both callbacks come from GLib's loop, never in between.
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &GtkTray::onWatcherAppeared,
                            &GtkTray::onWatcherVanished, this, nullptr);
}

void GtkTray::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  try {
    static_cast<GtkTray*>(self)->publish();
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
  // The target of the secondary activation: an item of the menu that the
  // panels do not show (dbusmenu exports it as invisible).
  GtkWidget* show = gtk_menu_item_new_with_label(kTrayShow);
  g_signal_connect(show, "activate", G_CALLBACK(&GtkTray::onSecondary), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu_), show);

  AppIndicator* indicator =
      app_indicator_new(iconName_.c_str(), iconName_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(indicator, title_.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(gtkMenu_));
  app_indicator_set_secondary_activate_target(indicator, show);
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
    const int stored = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kCommandKey));
    if (stored > 0) static_cast<GtkTray*>(self)->menu_.choose(static_cast<TrayCommand>(stored - 1));
  } catch (...) {
    diag::failed("a tray menu item");
  }
}

void GtkTray::onSecondary(GtkMenuItem*, gpointer self) {
  try {
    static_cast<GtkTray*>(self)->menu_.clicked();
  } catch (...) {
    diag::failed("activating the tray icon");
  }
}

void GtkTray::refresh() {
  if (!toggle_) return;
  for (const TrayEntry& entry : menu_.entries()) {
    if (entry.command == TrayCommand::ShowHide) gtk_menu_item_set_label(GTK_MENU_ITEM(toggle_), entry.label.c_str());
  }
}

}  // namespace shell
