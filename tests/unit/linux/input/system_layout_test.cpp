// The system's keyboard layout from a stand-in locale service on a private
// bus, and the keymap the evdev listener then names keys by.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <string>

#include "linux/input/system_layout.hpp"
#include "linux/session_listener.hpp"
#include "fakes/dbus/private_bus.hpp"

using testbus::Peer;
using testbus::PrivateBus;

namespace {

constexpr const char* kLocaleIntrospection = R"(<node>
  <interface name="org.freedesktop.locale1">
    <property name="X11Layout" type="s" access="read"/>
    <property name="X11Model" type="s" access="read"/>
    <property name="X11Variant" type="s" access="read"/>
    <property name="X11Options" type="s" access="read"/>
  </interface>
</node>)";

// The stand-in locale service: the four X11 properties, as the test sets them.
struct LocaleService {
  linuxinput::KeymapNames names;
  GDBusNodeInfo* info = nullptr;

  static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                            gpointer self) {
    const auto& names = static_cast<LocaleService*>(self)->names;
    const std::string property = name;
    const std::string& value = property == "X11Layout"    ? names.layout
                               : property == "X11Model"   ? names.model
                               : property == "X11Variant" ? names.variant
                                                          : names.options;
    return g_variant_new_string(value.c_str());
  }

  void serve(Peer& peer) {
    peer.run([&] {
      info = g_dbus_node_info_new_for_xml(kLocaleIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable{nullptr, &LocaleService::property, nullptr, {}};
      g_dbus_connection_register_object(peer.bus(), "/org/freedesktop/locale1", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
    });
    ASSERT_TRUE(peer.own("org.freedesktop.locale1"));
  }
  ~LocaleService() {
    if (info) g_dbus_node_info_unref(info);
  }
};

class SystemLayout : public testing::Test {
 protected:
  void SetUp() override {
    // No X server and no layout in the environment: the system's layout decides.
    unsetenv("DISPLAY");
    unsetenv("XKB_DEFAULT_LAYOUT");
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is missing";
  }
  PrivateBus bus;
};

}  // namespace

TEST_F(SystemLayout, TheLocaleServicesLayoutNamesTheKeys) {
  Peer peer(bus.address());
  LocaleService service;
  service.names = {"", "pc105", "de", "nodeadkeys", "grp:alt_shift_toggle"};
  service.serve(peer);
  const auto names = linuxinput::systemKeymapNames(bus.address());
  ASSERT_TRUE(names);
  EXPECT_EQ(names->layout, "de");
  EXPECT_EQ(names->model, "pc105");
  EXPECT_EQ(names->variant, "nodeadkeys");
  EXPECT_EQ(names->options, "grp:alt_shift_toggle");
  const auto keymap = linuxinput::sessionKeymap(bus.address());
  ASSERT_TRUE(keymap);
  EXPECT_EQ(keymap->keys().vkCode(KEY_Z), 'Y');
  EXPECT_EQ(keymap->fd(), -1);  // a layout compiled once: nothing to follow
}

TEST_F(SystemLayout, TheEnvironmentsLayoutComesBeforeTheSystems) {
  Peer peer(bus.address());
  LocaleService service;
  service.names.layout = "de";
  service.serve(peer);
  setenv("XKB_DEFAULT_LAYOUT", "fr", 1);
  const auto keymap = linuxinput::sessionKeymap(bus.address());
  unsetenv("XKB_DEFAULT_LAYOUT");
  ASSERT_TRUE(keymap);
  EXPECT_EQ(keymap->keys().vkCode(KEY_Q), 'A');
}

TEST_F(SystemLayout, WithoutAServiceOrALayoutItSaysNothingAndTheDefaultServes) {
  EXPECT_FALSE(linuxinput::systemKeymapNames(bus.address()));  // nobody owns the name
  EXPECT_FALSE(linuxinput::systemKeymapNames("unix:path=/nonexistent/bus"));
  Peer peer(bus.address());
  LocaleService service;  // every property empty
  service.serve(peer);
  EXPECT_FALSE(linuxinput::systemKeymapNames(bus.address()));
  const auto keymap = linuxinput::sessionKeymap(bus.address());
  ASSERT_TRUE(keymap);
  EXPECT_EQ(keymap->keys().vkCode(KEY_Q), 'Q');  // libxkbcommon's default: US
}
