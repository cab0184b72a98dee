// A stand-in login manager on a private bus (private_bus.hpp): one session,
// /org/freedesktop/login1/session/_37, whose Active and LockedHint the test
// sets and announces as logind does.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <string>

#include "private_bus.hpp"

namespace testbus {

inline constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_37";

inline constexpr const char* kLogindIntrospection = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="Active" type="b" access="read"/>
    <property name="LockedHint" type="b" access="read"/>
  </interface>
</node>)";

// The stand-in login manager: one session whose two properties the test sets.
class FakeLogind {
 public:
  // With `ownName` false it is on the bus but is not the login manager.
  FakeLogind(const std::string& address, bool ownName) : peer_(address) {
    if (!peer_.bus() || !ownName) return;
    // Objects registered on the peer's thread are served there.
    peer_.run([this] {
      info_ = g_dbus_node_info_new_for_xml(kLogindIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {&FakeLogind::onCall, &FakeLogind::onGet, nullptr, {}};
      g_dbus_connection_register_object(peer_.bus(), "/org/freedesktop/login1", info_->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      g_dbus_connection_register_object(peer_.bus(), kSessionPath, info_->interfaces[1], &vtable, this, nullptr,
                                        nullptr);
    });
    peer_.own("org.freedesktop.login1");
  }
  ~FakeLogind() {
    if (info_) g_dbus_node_info_unref(info_);  // the registered objects keep their interfaces
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  // Changes a property and announces it, as logind does.
  void set(const char* name, bool value) {
    (name == std::string("Active") ? active_ : locked_) = value;
    peer_.run([this, property = std::string(name), value] {
      GVariantBuilder changed;
      g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&changed, "{sv}", property.c_str(), g_variant_new_boolean(value));
      g_dbus_connection_emit_signal(peer_.bus(), nullptr, kSessionPath, "org.freedesktop.DBus.Properties",
                                    "PropertiesChanged",
                                    g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr),
                                    nullptr);
    });
  }

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer) {
    if (std::string(method) == "GetSessionByPID") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no");
    }
  }
  static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                         GError**, gpointer self) {
    auto* fake = static_cast<FakeLogind*>(self);
    return g_variant_new_boolean(std::string(property) == "Active" ? fake->active_.load() : fake->locked_.load());
  }

  std::atomic<bool> active_{true};
  std::atomic<bool> locked_{false};
  Peer peer_;
  GDBusNodeInfo* info_ = nullptr;
};

}  // namespace testbus
