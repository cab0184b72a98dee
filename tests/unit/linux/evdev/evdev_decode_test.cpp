// The evdev listener's decoding on recorded event streams: what a keyboard and
// a mouse send for a few typed keys, one event batch at a time.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <string>
#include <vector>

#include "linux/evdev/evdev_decode.hpp"
#include "linux/input/xkbcommon_keymap.hpp"

namespace {

using linuxinput::Decoded;
using linuxinput::EventDecoder;

struct Recorded {
  int device;
  input_event event;
  bool replayed = false;
};

input_event ev(unsigned short type, unsigned short code, int value) {
  input_event event{};
  event.type = type;
  event.code = code;
  event.value = value;
  return event;
}

// A key as a keyboard sends it: the scan code, the key, the batch's end.
std::vector<Recorded> key(int device, unsigned short code, int value) {
  return {{device, ev(EV_MSC, MSC_SCAN, 0x70004)}, {device, ev(EV_KEY, code, value)},
          {device, ev(EV_SYN, SYN_REPORT, 0)}};
}
std::vector<Recorded> tap(int device, unsigned short code) {
  auto events = key(device, code, 1);
  auto up = key(device, code, 0);
  events.insert(events.end(), up.begin(), up.end());
  return events;
}
std::vector<Recorded> join(std::initializer_list<std::vector<Recorded>> parts) {
  std::vector<Recorded> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What the stream reports: key names, and "<left>" for a left-button press.
std::vector<std::string> decode(const std::vector<Recorded>& stream, EventDecoder& decoder) {
  std::vector<std::string> out;
  for (const auto& recorded : stream) {
    Decoded decoded = decoder.feed(recorded.device, recorded.event, recorded.replayed);
    if (decoded.kind == Decoded::Kind::Key) out.push_back(*decoded.name);
    if (decoded.kind == Decoded::Kind::LeftPress) out.push_back("<left>");
  }
  return out;
}
std::vector<std::string> decode(const std::vector<Recorded>& stream) {
  EventDecoder decoder;
  return decode(stream, decoder);
}

using Names = std::vector<std::string>;

TEST(EvdevDecode, ReportsKeysOfTheTableAndTheirRepeats) {
  struct Case {
    const char* what;
    std::vector<Recorded> stream;
    Names reported;
  };
  const Case cases[] = {
      {"a tap", tap(0, KEY_A), {"a"}},
      {"shift+a", join({key(0, KEY_LEFTSHIFT, 1), tap(0, KEY_A), key(0, KEY_LEFTSHIFT, 0)}), {"a"}},
      {"held a: press and two repeats", join({key(0, KEY_A, 1), key(0, KEY_A, 2), key(0, KEY_A, 2), key(0, KEY_A, 0)}),
       {"a", "a", "a"}},
      {"digits, space, punctuation by position",
       join({tap(0, KEY_1), tap(0, KEY_0), tap(0, KEY_SPACE), tap(0, KEY_SEMICOLON), tap(0, KEY_GRAVE),
             tap(0, KEY_BACKSLASH), tap(0, KEY_APOSTROPHE)}),
       {"1", "0", "SPACE", ";", "`", "\\", "'"}},
      {"keypad, function keys, arrows, Enter, Escape, modifiers",
       join({tap(0, KEY_KP1), tap(0, KEY_F1), tap(0, KEY_F10), tap(0, KEY_LEFT), tap(0, KEY_ENTER), tap(0, KEY_ESC),
             tap(0, KEY_LEFTSHIFT), tap(0, KEY_LEFTCTRL), tap(0, KEY_LEFTALT), tap(0, KEY_RIGHTALT),
             tap(0, KEY_LEFTMETA), tap(0, KEY_CAPSLOCK)}),
       {}},
      {"an unknown value", {{0, ev(EV_KEY, KEY_A, 3)}}, {}},
      {"a key event of another type with the key's code", {{0, ev(EV_MSC, KEY_A, 1)}, {0, ev(EV_LED, KEY_A, 1)}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.stream), c.reported) << c.what;
}

TEST(EvdevDecode, AltAloneMakesSystemKeysButCtrlAltAndAltGrDoNot) {
  struct Case {
    const char* what;
    std::vector<Recorded> stream;
    Names reported;
  };
  const Case cases[] = {
      {"alt+a", join({key(0, KEY_LEFTALT, 1), tap(0, KEY_A), key(0, KEY_LEFTALT, 0)}), {}},
      {"alt+a, then a", join({key(0, KEY_LEFTALT, 1), tap(0, KEY_A), key(0, KEY_LEFTALT, 0), tap(0, KEY_A)}), {"a"}},
      {"alt's auto-repeat still holds it", join({key(0, KEY_LEFTALT, 1), key(0, KEY_LEFTALT, 2), tap(0, KEY_A)}), {}},
      {"ctrl+alt+a", join({key(0, KEY_LEFTCTRL, 1), key(0, KEY_LEFTALT, 1), tap(0, KEY_A)}), {"a"}},
      {"right ctrl + left alt", join({key(0, KEY_RIGHTCTRL, 1), key(0, KEY_LEFTALT, 1), tap(0, KEY_Q)}), {"q"}},
      {"AltGr+q (right alt)", join({key(0, KEY_RIGHTALT, 1), tap(0, KEY_Q), key(0, KEY_RIGHTALT, 0)}), {"q"}},
      {"ctrl+AltGr+e", join({key(0, KEY_LEFTCTRL, 1), key(0, KEY_RIGHTALT, 1), tap(0, KEY_E)}), {"e"}},
      {"both alts", join({key(0, KEY_LEFTALT, 1), key(0, KEY_RIGHTALT, 1), tap(0, KEY_E)}), {"e"}},
      {"ctrl released, alt still held",
       join({key(0, KEY_LEFTCTRL, 1), key(0, KEY_LEFTALT, 1), key(0, KEY_LEFTCTRL, 0), tap(0, KEY_A)}),
       {}},
      {"alt on one keyboard, the key on another", join({key(1, KEY_LEFTALT, 1), tap(2, KEY_A)}), {}},
      {"ctrl on one keyboard, alt and the key on another",
       join({key(1, KEY_LEFTCTRL, 1), key(2, KEY_LEFTALT, 1), tap(2, KEY_A)}),
       {"a"}},
      {"alt released on a keyboard that never pressed it",
       join({key(1, KEY_LEFTALT, 1), key(2, KEY_LEFTALT, 0), tap(2, KEY_A)}),
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.stream), c.reported) << c.what;
}

TEST(EvdevDecode, AnUnpluggedKeyboardTakesItsHeldAltAlong) {
  EventDecoder decoder;
  EXPECT_EQ(decode(join({key(1, KEY_LEFTALT, 1), tap(2, KEY_A)}), decoder), Names{});
  decoder.forget(1);
  EXPECT_EQ(decode(tap(2, KEY_A), decoder), Names{"a"});
}

TEST(EvdevDecode, ReplayedStateAfterADroppedBatchReportsNothingButTeachesTheModifiers) {
  EventDecoder decoder;
  // After SYN_DROPPED libevdev replays the differences: Alt went down, a key
  // went down; neither is a press to report now.
  std::vector<Recorded> replay = {{0, ev(EV_KEY, KEY_LEFTALT, 1), true},
                                  {0, ev(EV_KEY, KEY_A, 1), true},
                                  {0, ev(EV_SYN, SYN_REPORT, 0), true}};
  EXPECT_EQ(decode(replay, decoder), Names{});
  EXPECT_EQ(decode(tap(0, KEY_B), decoder), Names{});  // Alt is held
  std::vector<Recorded> altUp = {{0, ev(EV_KEY, KEY_LEFTALT, 0), true}};
  EXPECT_EQ(decode(join({altUp, tap(0, KEY_B)}), decoder), Names{"b"});
}

TEST(EvdevDecode, OnlyLeftButtonPressesOfAMouse) {
  // A mouse: relative motion, left press and release, right and middle
  // buttons, the wheel, a double click.
  const std::vector<Recorded> mouse = {
      {3, ev(EV_REL, REL_X, 5)},         {3, ev(EV_REL, REL_Y, -2)},      {3, ev(EV_SYN, SYN_REPORT, 0)},
      {3, ev(EV_MSC, MSC_SCAN, 0x90001)}, {3, ev(EV_KEY, BTN_LEFT, 1)},    {3, ev(EV_SYN, SYN_REPORT, 0)},
      {3, ev(EV_KEY, BTN_LEFT, 0)},       {3, ev(EV_SYN, SYN_REPORT, 0)},  {3, ev(EV_KEY, BTN_RIGHT, 1)},
      {3, ev(EV_KEY, BTN_RIGHT, 0)},      {3, ev(EV_KEY, BTN_MIDDLE, 1)},  {3, ev(EV_REL, REL_WHEEL, 1)},
      {3, ev(EV_KEY, BTN_LEFT, 1)},       {3, ev(EV_KEY, BTN_LEFT, 0)},    {3, ev(EV_KEY, BTN_LEFT, 1)},
      {3, ev(EV_KEY, BTN_LEFT, 0)},       {3, ev(EV_SYN, SYN_REPORT, 0)},
  };
  EXPECT_EQ(decode(mouse), (Names{"<left>", "<left>", "<left>"}));
  // A left press under Alt is still a click, and a replayed one is none.
  EXPECT_EQ(decode(join({key(0, KEY_LEFTALT, 1), {{3, ev(EV_KEY, BTN_LEFT, 1)}}, {{3, ev(EV_KEY, BTN_LEFT, 1), true}}})),
            Names{"<left>"});
}

}  // namespace

TEST(EvdevDecode, NamesKeysByTheLayoutItIsGivenAndItsGroup) {
  auto keys = linuxinput::compileLayoutKeys({"evdev", "pc105", "de,ru", "", ""});
  ASSERT_TRUE(keys);
  EventDecoder decoder;
  const auto typed = join({tap(1, KEY_Z), tap(1, KEY_Y), tap(1, KEY_M)});
  EXPECT_EQ(decode(typed, decoder), (std::vector<std::string>{"z", "y", "m"}));  // by position until told
  decoder.useLayout(*keys, 0);
  EXPECT_EQ(decode(typed, decoder), (std::vector<std::string>{"y", "z", "m"}));
  decoder.useLayout(*keys, 1);
  EXPECT_EQ(decode(typed, decoder), (std::vector<std::string>{"z", "y", "m"}));
}
