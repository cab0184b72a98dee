// The tray icon on Linux; see tray_gtk.hpp.
#include "tray_gtk.hpp"

#include <libdbusmenu-glib/client.h>
#include <unistd.h>

#include <utility>

#include "core/diag.hpp"

namespace pocorin::linux::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kCommandKey = "pocorin-tray-command";
constexpr int kPixmapSizes[] = {32, 64};

constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The interface, parsed once for the process (its XML is ours and valid).
GDBusInterfaceInfo* itemInterface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// The command a menu entry runs, stored on its item (0: none).
void storeCommand(GObject* item, host::TrayCommand command) {
  g_object_set_data(item, kCommandKey, GINT_TO_POINTER(static_cast<int>(command) + 1));
}
bool storedCommand(GObject* item, host::TrayCommand& command) {
  const int stored = GPOINTER_TO_INT(g_object_get_data(item, kCommandKey));
  if (stored <= 0) return false;
  command = static_cast<host::TrayCommand>(stored - 1);
  return true;
}

}  // namespace

IconPixmap iconPixmap(const std::uint8_t* pixels, int width, int height, int rowstride, int channels) {
  IconPixmap out;
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4) || rowstride < width * channels) {
    return out;
  }
  out.width = width;
  out.height = height;
  out.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowstride);
    for (int x = 0; x < width; ++x, p += channels) {
      out.argb.push_back(channels == 4 ? p[3] : 0xff);
      out.argb.push_back(p[0]);
      out.argb.push_back(p[1]);
      out.argb.push_back(p[2]);
    }
  }
  return out;
}

void GtkTray::WidgetDestroy::operator()(GtkWidget* widget) const {
  gtk_widget_destroy(widget);
  g_object_unref(widget);
}

GtkTray::GtkTray(std::string title, std::string iconName, GdkPixbuf* icon, host::TrayMenu& menu)
    : title_(std::move(title)),
      iconName_(std::move(iconName)),
      busName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      menu_(menu) {
  if (!icon || gdk_pixbuf_get_bits_per_sample(icon) != 8 || gdk_pixbuf_get_colorspace(icon) != GDK_COLORSPACE_RGB) {
    return;
  }
  for (int size : kPixmapSizes) {
    GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
    if (!scaled) continue;
    IconPixmap pixmap = iconPixmap(gdk_pixbuf_read_pixels(scaled.get()), size, size,
                                   gdk_pixbuf_get_rowstride(scaled.get()), gdk_pixbuf_get_n_channels(scaled.get()));
    if (!pixmap.argb.empty()) pixmaps_.push_back(std::move(pixmap));
  }
}

GtkTray::~GtkTray() {
  if (watch_) g_bus_unwatch_name(watch_);
  if (owner_) g_bus_unown_name(owner_);
  if (object_ && bus_) g_dbus_connection_unregister_object(bus_.get(), object_);
  server_.reset();  // unexports the menu
  if (root_) {
    for (GList* child = dbusmenu_menuitem_get_children(root_.get()); child; child = child->next) {
      g_signal_handlers_disconnect_by_data(child->data, this);
    }
  }
  root_.reset();
  popUp_.reset();
}

void GtkTray::start() {
  if (watch_) return;
  // The watcher's name on the session bus; its owner answers the item's
  // registration. The callbacks come from GLib's loop: appeared at each new
  // owner (a panel restarted), vanished when there is none.
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &GtkTray::onWatcherAppeared,
                            &GtkTray::onWatcherVanished, this, nullptr);
}

void GtkTray::onWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    tray.watcherThere_ = true;
    if (!tray.bus_) {
      tray.publish(bus);
    } else {
      tray.registerItem();
    }
  } catch (...) {
    core::printFailed("publishing the tray icon");
  }
}

void GtkTray::onWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    tray.watcherThere_ = false;
    // Once, and only while there is no icon: the item stays exported for
    // the next watcher when one goes later.
    if (tray.bus_ || tray.reported_) return;
    tray.reported_ = true;
    core::printLine(kNoTrayLine);
  } catch (...) {
    core::printFailed("watching for the tray's watcher");
  }
}

void GtkTray::publish(GDBusConnection* bus) {
  GDBusInterfaceInfo* info = itemInterface();
  if (!bus || !info) return;
  static const GDBusInterfaceVTable vtable = {&GtkTray::onMethodCall, &GtkTray::onGetProperty, nullptr, {}};
  GError* error = nullptr;
  object_ = g_dbus_connection_register_object(bus, kItemPath, info, &vtable, this, nullptr, &error);
  if (!object_) {
    core::printLine(std::string("[Linux] No tray icon: ") + (error ? error->message : "the item cannot be exported"));
    g_clear_error(&error);
    return;
  }
  bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  buildMenu();
  // Registered once the name is ours (a watcher checks that it has an owner).
  owner_ = g_bus_own_name_on_connection(bus, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                        &GtkTray::onNameAcquired, &GtkTray::onNameLost, this, nullptr);
}

void GtkTray::onNameAcquired(GDBusConnection*, const gchar*, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    tray.nameOwned_ = true;
    tray.registerItem();
  } catch (...) {
    core::printFailed("registering the tray icon");
  }
}

void GtkTray::onNameLost(GDBusConnection*, const gchar*, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    // Never had: another owns it; the item is then known by its path on our
    // unique name. Had and lost: the bus is going, nothing to register with.
    if (tray.nameOwned_ || tray.nameRefused_) return;
    tray.nameRefused_ = true;
    tray.registerItem();
  } catch (...) {
    core::printFailed("registering the tray icon");
  }
}

void GtkTray::registerItem() {
  if (!bus_ || !watcherThere_ || !(nameOwned_ || nameRefused_)) return;
  const std::string service = nameOwned_ ? busName_ : kItemPath;
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", service.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         &GtkTray::onRegistered, nullptr);
}

void GtkTray::onRegistered(GObject* bus, GAsyncResult* result, gpointer) {
  try {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply) g_variant_unref(reply);
    // A watcher that went away meanwhile is no failure: the next one is asked.
    if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) &&
        !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) &&
        !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
      core::printLine(std::string("[Linux] Tray icon not registered: ") + error->message);
    }
    g_clear_error(&error);
  } catch (...) {
    core::printFailed("registering the tray icon");
  }
}

void GtkTray::buildMenu() {
  root_.reset(dbusmenu_menuitem_new());
  for (const host::TrayEntry& entry : menu_.entries()) {
    if (entry.command == host::TrayCommand::Close) {
      DbusmenuMenuitem* separator = dbusmenu_menuitem_new();
      dbusmenu_menuitem_property_set(separator, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      dbusmenu_menuitem_child_append(root_.get(), separator);
      g_object_unref(separator);
    }
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
    storeCommand(G_OBJECT(item), entry.command);
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&GtkTray::onMenuItemActivated), this);
    dbusmenu_menuitem_child_append(root_.get(), item);
    if (entry.command == host::TrayCommand::ShowHide) toggle_ = item;
    g_object_unref(item);  // the root holds it
  }
  server_.reset(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(server_.get(), root_.get());
}

void GtkTray::onMenuItemActivated(DbusmenuMenuitem* item, guint, gpointer self) {
  try {
    host::TrayCommand command{};
    if (storedCommand(G_OBJECT(item), command)) static_cast<GtkTray*>(self)->menu_.choose(command);
  } catch (...) {
    core::printFailed("a tray menu item");
  }
}

void GtkTray::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
  try {
    auto& tray = *static_cast<GtkTray*>(self);
    if (g_strcmp0(method, "Activate") == 0 || g_strcmp0(method, "SecondaryActivate") == 0) {
      tray.menu_.clicked();
    } else if (g_strcmp0(method, "ContextMenu") == 0) {
      gint x = 0;
      gint y = 0;
      g_variant_get(args, "(ii)", &x, &y);
      tray.popUpMenu(x, y);
    }
    // Scroll: nothing to do.
  } catch (...) {
    core::printFailed("a call on the tray icon");
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* GtkTray::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError** error, gpointer self) {
  try {
    if (GVariant* value = static_cast<const GtkTray*>(self)->property(name)) return value;
  } catch (...) {
    core::printFailed("a property of the tray icon");
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  return nullptr;
}

GVariant* GtkTray::property(const gchar* name) const {
  const std::string_view key(name ? name : "");
  if (key == "Category") return g_variant_new_string("ApplicationStatus");
  if (key == "Id") return g_variant_new_string(iconName_.c_str());
  if (key == "Title") return g_variant_new_string(title_.c_str());
  if (key == "Status") return g_variant_new_string("Active");
  if (key == "WindowId") return g_variant_new_int32(0);
  if (key == "IconName") return g_variant_new_string(iconName_.c_str());
  if (key == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (key == "Menu") return g_variant_new_object_path(kMenuPath);
  auto pixmaps = [this] {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const IconPixmap& pixmap : pixmaps_) {
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
      g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
    }
    return g_variant_builder_end(&builder);
  };
  if (key == "IconPixmap") return pixmaps();
  if (key == "ToolTip") return g_variant_new("(sa(iiay)ss)", "", nullptr, title_.c_str(), "");
  return nullptr;
}

// The same entries as the menu over dbusmenu, for the panels that ask the
// item for its menu; made anew each time, so its labels are current. At the
// point the panel gives (on the screen; the pointer's, usually), as for a
// press there: a call off the bus is no event GTK could take one from.
void GtkTray::popUpMenu(int x, int y) {
  GtkWidget* menu = gtk_menu_new();
  popUp_.reset(GTK_WIDGET(g_object_ref_sink(menu)));
  for (const host::TrayEntry& entry : menu_.entries()) {
    if (entry.command == host::TrayCommand::Close) gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
    storeCommand(G_OBJECT(item), entry.command);
    g_signal_connect(item, "activate", G_CALLBACK(&GtkTray::onPopUpItem), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
  const GdkRectangle at{x, y, 1, 1};
  // The press it stands for, with the pointer to grab.
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> press(gdk_event_new(GDK_BUTTON_PRESS), &gdk_event_free);
  press->button.window = GDK_WINDOW(g_object_ref(root));
  press->button.time = GDK_CURRENT_TIME;
  press->button.button = GDK_BUTTON_SECONDARY;
  press->button.x_root = x;
  press->button.y_root = y;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root))) {
    gdk_event_set_device(press.get(), gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST, press.get());
}

void GtkTray::onPopUpItem(GtkMenuItem* item, gpointer self) {
  try {
    host::TrayCommand command{};
    if (storedCommand(G_OBJECT(item), command)) static_cast<GtkTray*>(self)->menu_.choose(command);
  } catch (...) {
    core::printFailed("a tray menu item");
  }
}

void GtkTray::refresh() {
  if (!toggle_) return;
  for (const host::TrayEntry& entry : menu_.entries()) {
    if (entry.command == host::TrayCommand::ShowHide) {
      dbusmenu_menuitem_property_set(toggle_, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
    }
  }
}

}  // namespace pocorin::linux::gtk
