#include "system_layout.hpp"

#include "gio_bus.hpp"

namespace pocorin::linux::input {

namespace {

constexpr const char* kLocale = "org.freedesktop.locale1";
constexpr const char* kLocalePath = "/org/freedesktop/locale1";
constexpr int kCallTimeoutMs = 1000;

std::string stringIn(GVariant* properties, const char* name) {
  const gchar* value = nullptr;
  return g_variant_lookup(properties, name, "&s", &value) && value ? value : "";
}

}  // namespace

std::optional<KeymapNames> systemKeymapNames(const std::string& busAddress) {
  GError* raw = nullptr;
  GPtr<GDBusConnection> bus(connectToBus(busAddress, &raw));
  ErrorPtr error(raw);
  if (!bus) return std::nullopt;
  raw = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), kLocale, kLocalePath, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kLocale),
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  error.reset(raw);
  if (!reply) return std::nullopt;
  VariantPtr properties(g_variant_get_child_value(reply.get(), 0));
  KeymapNames names;
  names.layout = stringIn(properties.get(), "X11Layout");
  if (names.layout.empty()) return std::nullopt;
  names.model = stringIn(properties.get(), "X11Model");
  names.variant = stringIn(properties.get(), "X11Variant");
  names.options = stringIn(properties.get(), "X11Options");
  return names;
}

}  // namespace pocorin::linux::input
