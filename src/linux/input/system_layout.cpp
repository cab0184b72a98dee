#include "system_layout.hpp"

#include <gio/gio.h>

#include <memory>

namespace linuxinput {
namespace {

constexpr const char* kLocale = "org.freedesktop.locale1";
constexpr const char* kLocalePath = "/org/freedesktop/locale1";
constexpr int kCallTimeoutMs = 1000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

std::string stringIn(GVariant* properties, const char* name) {
  const gchar* value = nullptr;
  return g_variant_lookup(properties, name, "&s", &value) && value ? value : "";
}

}  // namespace

std::optional<KeymapNames> systemKeymapNames(const std::string& busAddress) {
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, ObjectUnref> bus(
      busAddress.empty()
          ? g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw)
          : g_dbus_connection_new_for_address_sync(
                busAddress.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &raw));
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (!bus) return std::nullopt;
  raw = nullptr;
  std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
      bus.get(), kLocale, kLocalePath, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kLocale),
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  error.reset(raw);
  if (!reply) return std::nullopt;
  std::unique_ptr<GVariant, VariantUnref> properties(g_variant_get_child_value(reply.get(), 0));
  KeymapNames names;
  names.layout = stringIn(properties.get(), "X11Layout");
  if (names.layout.empty()) return std::nullopt;
  names.model = stringIn(properties.get(), "X11Model");
  names.variant = stringIn(properties.get(), "X11Variant");
  names.options = stringIn(properties.get(), "X11Options");
  return names;
}

}  // namespace linuxinput
