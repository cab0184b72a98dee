// What the Linux code that talks D-Bus through GIO shares (the login
// session's gate, the system's layout, the follower of focus): owning
// pointers for GIO's objects, variants and errors, and a connection to the
// system bus or to a bus named by its address (tests' private buses).
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace pocorin::linux::input {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// A new connection to the bus at `address` (a message bus), or the
// process's system bus connection when `address` is empty; null (and
// `error` set, where asked) when there is none.
inline GDBusConnection* connectToBus(const std::string& address, GError** error = nullptr) {
  if (address.empty()) return g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, error);
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error);
}

}  // namespace pocorin::linux::input
