// The follower of focus against a stand-in accessibility bus: a private bus
// with a stand-in registry and a stand-in program whose objects announce
// their focus as AT-SPI programs do and answer for their role.
#include <atspi/atspi-constants.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linux/a11y/password_focus_atspi.hpp"
#include "fakes/dbus/private_bus.hpp"

namespace {

using namespace std::chrono_literals;
using linuxa11y::AtspiPasswordFocus;
using testbus::Peer;
using testbus::PrivateBus;

constexpr const char* kRegistryXml = R"(<node><interface name="org.a11y.atspi.Registry">
  <method name="RegisterEvent"><arg type="s" direction="in"/><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";
constexpr const char* kAccessibleXml = R"(<node><interface name="org.a11y.atspi.Accessible">
  <method name="GetRole"><arg type="u" direction="out"/></method>
</interface></node>)";

// Calls a D-Bus object's method on a peer's thread with `handle`.
struct Served {
  GDBusNodeInfo* info = nullptr;
  std::function<GVariant*(const std::string& path, const std::string& method, GVariant* args)> handle;

  static void onCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                     GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
    GVariant* answer = static_cast<Served*>(self)->handle(path, method, args);
    if (answer) {
      g_dbus_method_invocation_return_value(invocation, answer);
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.a11y.atspi.Error", "no such object");
    }
  }
  void serve(GDBusConnection* bus, const char* path) {
    static const GDBusInterfaceVTable vtable = {&Served::onCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, path, info->interfaces[0], &vtable, this, nullptr, nullptr);
  }
  ~Served() {
    if (info) g_dbus_node_info_unref(info);
  }
};

class FakeRegistry {
 public:
  explicit FakeRegistry(const std::string& address) : peer_(address) {
    served_.info = g_dbus_node_info_new_for_xml(kRegistryXml, nullptr);
    served_.handle = [this](const std::string&, const std::string& method, GVariant* args) -> GVariant* {
      const gchar* event = nullptr;
      g_variant_get_child(args, 0, "&s", &event);
      std::lock_guard guard(lock_);
      registered_.push_back(method + " " + event);
      return g_variant_new("()");
    };
    peer_.run([this] { served_.serve(peer_.bus(), "/org/a11y/atspi/registry"); });
    peer_.own("org.a11y.atspi.Registry");
  }
  std::vector<std::string> registered() {
    std::lock_guard guard(lock_);
    return registered_;
  }

 private:
  Peer peer_;
  Served served_;
  std::mutex lock_;
  std::vector<std::string> registered_;
};

// A program on the accessibility bus: objects with roles that announce
// gaining and losing the focus.
class FakeProgram {
 public:
  FakeProgram(const std::string& address, std::map<std::string, unsigned> roles)
      : peer_(std::make_unique<Peer>(address)), roles_(std::move(roles)) {
    served_.info = g_dbus_node_info_new_for_xml(kAccessibleXml, nullptr);
    served_.handle = [this](const std::string& path, const std::string&, GVariant*) -> GVariant* {
      auto role = roles_.find(path);
      return role == roles_.end() ? nullptr : g_variant_new("(u)", role->second);
    };
    peer_->run([this] {
      for (const auto& [path, role] : roles_) served_.serve(peer_->bus(), path.c_str());
    });
  }
  // StateChanged("focused", gained, 0, <0>, {}) from the object at `path`,
  // as at-spi2-core 2.46's bridge sends it.
  void focus(const std::string& path, bool gained) {
    g_dbus_connection_emit_signal(peer_->bus(), nullptr, path.c_str(), "org.a11y.atspi.Event.Object", "StateChanged",
                                  g_variant_new("(siiva{sv})", "focused", gained ? 1 : 0, 0, g_variant_new_int32(0),
                                                nullptr),
                                  nullptr);
    g_dbus_connection_flush_sync(peer_->bus(), nullptr, nullptr);
  }
  // Another state of the same object: heard by nobody here.
  void otherState(const std::string& path) {
    g_dbus_connection_emit_signal(peer_->bus(), nullptr, path.c_str(), "org.a11y.atspi.Event.Object", "StateChanged",
                                  g_variant_new("(siiva{sv})", "showing", 1, 0, g_variant_new_int32(0), nullptr),
                                  nullptr);
  }
  void leave() { peer_.reset(); }

 private:
  std::unique_ptr<Peer> peer_;
  std::map<std::string, unsigned> roles_;
  Served served_;
};

bool settlesAt(const AtspiPasswordFocus& focus, bool password) {
  // The answer must be reached and then stay.
  for (auto deadline = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < deadline;) {
    if (focus.passwordFocused() == password) {
      std::this_thread::sleep_for(50ms);
      if (focus.passwordFocused() == password) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

const std::map<std::string, unsigned> kObjects = {
    {"/org/a11y/atspi/accessible/1", ATSPI_ROLE_ENTRY},
    {"/org/a11y/atspi/accessible/2", ATSPI_ROLE_PASSWORD_TEXT},
    {"/org/a11y/atspi/accessible/3", ATSPI_ROLE_PUSH_BUTTON},
    {"/org/a11y/atspi/accessible/4", ATSPI_ROLE_PASSWORD_TEXT},
};

TEST(AtspiPasswordFocus, APasswordFieldCountsFromItsFocusUntilItLosesIt) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakeRegistry registry(bus.address());
  FakeProgram program(bus.address(), kObjects);
  AtspiPasswordFocus focus(bus.address());
  ASSERT_EQ(focus.problem(), "");
  EXPECT_EQ(registry.registered(), std::vector<std::string>{"RegisterEvent object:state-changed:focused"});
  EXPECT_FALSE(focus.passwordFocused());

  struct Step {
    const char* what;
    std::string path;
    bool gained;
    bool password;
  };
  const std::string entry = "/org/a11y/atspi/accessible/1", secret = "/org/a11y/atspi/accessible/2",
                    button = "/org/a11y/atspi/accessible/3", secret2 = "/org/a11y/atspi/accessible/4",
                    gone = "/org/a11y/atspi/accessible/99";
  const Step steps[] = {
      {"an entry gains the focus", entry, true, false},
      {"a password field gains it", secret, true, true},
      {"the entry's late loss changes nothing", entry, false, true},
      {"the password field loses it", secret, false, false},
      {"the password field again", secret, true, true},
      {"a button takes it", button, true, false},
      {"a second password field", secret2, true, true},
      {"an object that cannot answer for its role", gone, true, false},
      {"the second password field again", secret2, true, true},
  };
  for (const Step& step : steps) {
    program.focus(step.path, step.gained);
    EXPECT_TRUE(settlesAt(focus, step.password)) << step.what;
  }
  program.otherState(secret2);
  EXPECT_TRUE(settlesAt(focus, true)) << "other states are not the focus";
  program.leave();
  EXPECT_TRUE(settlesAt(focus, false)) << "the program with the focused password field left the bus";
}

TEST(AtspiPasswordFocus, SaysWhyWithoutABusOrARegistryAndNeverHides) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  {
    AtspiPasswordFocus noRegistry(bus.address());
    EXPECT_EQ(noRegistry.problem(), "no accessibility registry");
    FakeProgram program(bus.address(), kObjects);
    program.focus("/org/a11y/atspi/accessible/2", true);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(noRegistry.passwordFocused());
  }
  AtspiPasswordFocus noBus("unix:path=/nonexistent/a11y-bus");
  EXPECT_EQ(noBus.problem(), "no accessibility bus");
  EXPECT_FALSE(noBus.passwordFocused());
}

}  // namespace
