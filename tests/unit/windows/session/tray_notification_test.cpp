// The tray icon's callback messages, as Explorer sends them for an icon of
// NOTIFYICON_VERSION_4: each click is a pair, and only one of each pair acts.
#include "windows/session/tray_notification.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using shell::win32::decodeTrayNotification;
using Action = shell::win32::TrayNotification::Action;

constexpr std::uint32_t kIconId = 1;
constexpr std::uint32_t kLButtonUp = 0x0202;
constexpr std::uint32_t kRButtonUp = 0x0205;
constexpr std::uint32_t kMouseMove = 0x0200;
constexpr std::uint32_t kPopupOpen = 0x0406;  // NIN_POPUPOPEN
constexpr std::uint32_t kSelect = 0x0400;
constexpr std::uint32_t kKeySelect = 0x0401;
constexpr std::uint32_t kContextMenu = 0x007B;

// wParam and lParam of one version 4 callback: the point, then the event and the icon's id.
std::uintptr_t at(int x, int y) {
  return (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}
std::intptr_t event(std::uint32_t message) { return static_cast<std::intptr_t>((kIconId << 16) | message); }

struct Gesture {
  std::string name;
  std::vector<std::uint32_t> messages;  // in the order Explorer sends them
  int activations;
  int menus;
};

TEST(TrayNotification, EachGestureActsOnceThoughExplorerSendsAPair) {
  const std::vector<Gesture> gestures = {
      {"left click", {kLButtonUp, kSelect}, 1, 0},
      {"right click", {kRButtonUp, kContextMenu}, 0, 1},
      {"Enter on the focused icon", {kKeySelect}, 1, 0},
      {"the menu key on the focused icon", {kContextMenu}, 0, 1},
      {"the pointer passing over, the tooltip opening", {kMouseMove, kPopupOpen}, 0, 0},
  };
  for (const Gesture& gesture : gestures) {
    int activations = 0, menus = 0;
    for (std::uint32_t message : gesture.messages) {
      switch (decodeTrayNotification(at(10, 20), event(message)).action) {
        case Action::Activate: ++activations; break;
        case Action::Menu: ++menus; break;
        case Action::None: break;
      }
    }
    EXPECT_EQ(activations, gesture.activations) << gesture.name;
    EXPECT_EQ(menus, gesture.menus) << gesture.name;
  }
}

TEST(TrayNotification, TheMenuOpensAtThePointInWParamSignedOnEveryScreen) {
  struct Case {
    int x, y;
  };
  // The primary screen, one left of it and one above it (negative
  // coordinates), and the 16-bit limits.
  for (const Case& c : std::vector<Case>{{1900, 1060}, {-1280, 300}, {200, -700}, {-32768, 32767}}) {
    auto notification = decodeTrayNotification(at(c.x, c.y), event(kContextMenu));
    EXPECT_EQ(notification.action, Action::Menu);
    EXPECT_EQ(notification.x, c.x);
    EXPECT_EQ(notification.y, c.y);
  }
}

TEST(TrayNotification, TheIconsIdInTheHighWordDoesNotChangeTheEvent) {
  // lParam's high word holds the icon's id: a large id must not turn the
  // event into another one.
  const auto lParam = static_cast<std::intptr_t>((0xFFFFu << 16) | kSelect);
  EXPECT_EQ(decodeTrayNotification(0, lParam).action, Action::Activate);
  EXPECT_EQ(decodeTrayNotification(0, static_cast<std::intptr_t>((0x0401u << 16) | kRButtonUp)).action, Action::None);
}

}  // namespace
