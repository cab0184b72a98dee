// The privacy gate against a stand-in login manager on a private D-Bus bus:
// input is heard only while the session is active and not locked.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "linux/input/logind_gate.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_37";

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="Active" type="b" access="read"/>
    <property name="LockedHint" type="b" access="read"/>
  </interface>
</node>)";

// A private bus: dbus-daemon with the session configuration, ended with the test.
class PrivateBus {
 public:
  PrivateBus() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeFds[1], 1);
      close(pipeFds[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
      _exit(127);
    }
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    char line[512] = {};
    if (out && fgets(line, sizeof line, out)) address_ = line;
    if (out) fclose(out);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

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
        info_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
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
    while (!ready_) std::this_thread::sleep_for(5ms);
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

bool becomes(const linuxinput::LogindGate& gate, bool allowed) {
  for (auto deadline = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < deadline;) {
    if (gate.allowed() == allowed) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(LogindGate, HearsInputOnlyWhileTheSessionIsActiveAndUnlocked) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakeLogind logind(bus.address(), true);
  linuxinput::LogindGate gate(bus.address());
  EXPECT_TRUE(gate.following());
  EXPECT_EQ(gate.problem(), "");
  EXPECT_TRUE(gate.allowed());
  logind.set("LockedHint", true);
  EXPECT_TRUE(becomes(gate, false)) << "locked";
  logind.set("LockedHint", false);
  EXPECT_TRUE(becomes(gate, true)) << "unlocked";
  logind.set("Active", false);
  EXPECT_TRUE(becomes(gate, false)) << "another session in front";
  logind.set("LockedHint", true);
  logind.set("Active", true);
  EXPECT_TRUE(becomes(gate, false)) << "back in front, but locked";
  logind.set("LockedHint", false);
  EXPECT_TRUE(becomes(gate, true)) << "back and unlocked";
}

TEST(LogindGate, StaysOpenAndSaysWhyWithoutALoginManager) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  linuxinput::LogindGate noLogind(bus.address());
  EXPECT_FALSE(noLogind.following());
  EXPECT_TRUE(noLogind.allowed());
  EXPECT_EQ(noLogind.problem(), "no login session of this program");
  linuxinput::LogindGate noBus("unix:path=/nonexistent/bus");
  EXPECT_TRUE(noBus.allowed());
  EXPECT_EQ(noBus.problem(), "no system bus");
}

}  // namespace
