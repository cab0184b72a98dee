// A stand-in login manager on a private bus (private_bus.hpp): one session,
// /org/freedesktop/login1/session/_37, whose Active and LockedHint the test
// sets and announces as logind does.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
  FakeLogind(const std::string& address, bool ownName) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, address, ownName] {
      g_main_context_push_thread_default(context_);
      bus_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      if (bus_ && ownName) {
        info_ = g_dbus_node_info_new_for_xml(kLogindIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakeLogind::onCall, &FakeLogind::onGet, nullptr, {}};
        g_dbus_connection_register_object(bus_, "/org/freedesktop/login1", info_->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_dbus_connection_register_object(bus_, kSessionPath, info_->interfaces[1], &vtable, this, nullptr,
                                          nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            nullptr);
        if (reply) g_variant_unref(reply);
      }
      ready_ = true;
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeLogind() {
    g_main_context_invoke(
        context_, [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    if (bus_) g_object_unref(bus_);
    if (info_) g_dbus_node_info_unref(info_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Changes a property and announces it, as logind does.
  void set(const char* name, bool value) {
    (name == std::string("Active") ? active_ : locked_) = value;
    struct Change {
      FakeLogind* self;
      std::string name;
      bool value;
    };
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* change = static_cast<Change*>(data);
          GVariantBuilder changed;
          g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
          g_variant_builder_add(&changed, "{sv}", change->name.c_str(), g_variant_new_boolean(change->value));
          g_dbus_connection_emit_signal(change->self->bus_, nullptr, kSessionPath, "org.freedesktop.DBus.Properties",
                                        "PropertiesChanged",
                                        g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed,
                                                      nullptr),
                                        nullptr);
          return G_SOURCE_REMOVE;
        },
        new Change{this, name, value}, [](gpointer data) { delete static_cast<Change*>(data); });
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

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> active_{true};
  std::atomic<bool> locked_{false};
};

}  // namespace testbus
