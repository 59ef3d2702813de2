#include "platform/linux/EvdevClassify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pivrel::platform::gnu_linux {
namespace {

std::vector<int> Range(int first, int last_inclusive) {
  std::vector<int> codes;
  for (int c = first; c <= last_inclusive; ++c) codes.push_back(c);
  return codes;
}

struct Shape {
  const char* name;
  std::vector<int> keys;
  std::vector<int> abs = {};
  std::vector<int> rel = {};
  std::vector<int> props = {};
  bool controller;
  bool keyboard = false;
  bool mouse = false;
};

EvdevCapabilities CapsOf(const Shape& s) {
  EvdevCapabilities caps;
  for (int k : s.keys) caps.keys.set(static_cast<std::size_t>(k));
  for (int a : s.abs) caps.abs.set(static_cast<std::size_t>(a));
  for (int r : s.rel) caps.rel.set(static_cast<std::size_t>(r));
  for (int p : s.props) caps.props.set(static_cast<std::size_t>(p));
  if (!s.keys.empty()) caps.types.set(EV_KEY);
  if (!s.abs.empty()) caps.types.set(EV_ABS);
  if (!s.rel.empty()) caps.types.set(EV_REL);
  return caps;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EvdevClassify, ControllersByTheirCapabilityBits) {
  const std::vector<int> gamepad_buttons = Range(BTN_SOUTH, BTN_THUMBR);
  const std::vector<int> full_keyboard = Range(KEY_ESC, KEY_MICMUTE);
  const std::vector<int> stick = {ABS_X, ABS_Y};
  const Shape shapes[] = {
      {"joystick: BTN_TRIGGER.. with X/Y", Range(BTN_TRIGGER, BTN_BASE2), stick, {}, {}, true},
      {"gamepad: BTN_SOUTH.. with sticks and hat", gamepad_buttons,
       {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y}, {}, {}, true},
      {"gamepad buttons without any axis", {BTN_SOUTH, BTN_EAST}, {}, {}, {}, true},
      {"BTN_TRIGGER_HAPPY only", Range(BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY4), {}, {}, {}, true},
      {"d-pad buttons only", Range(BTN_DPAD_UP, BTN_DPAD_RIGHT), {}, {}, {}, true},
      {"pedals: axes, no buttons", {}, {ABS_X, ABS_GAS, ABS_BRAKE}, {}, {}, true},
      {"gamepad with a home key and a mute key", Join(gamepad_buttons, {KEY_HOMEPAGE, KEY_MUTE}), stick, {}, {}, true,
       true},
      // Too little of a joystick to be one: a stray button is no controller.
      {"one joystick button with X/Y", {BTN_TRIGGER}, stick, {}, {}, false},
      {"keyboard", full_keyboard, {}, {}, {}, false, true},
      {"keyboard with stray joystick buttons", Join(full_keyboard, {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2}), {}, {}, {},
       false, true},
      {"mouse", {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}, {}, {REL_X, REL_Y, REL_WHEEL}, {}, false,
       false, true},
      {"mouse with buttons running into the joystick range",
       Join(Range(BTN_LEFT, BTN_JOYSTICK - 1), {BTN_TRIGGER, BTN_THUMB}), {}, {REL_X, REL_Y}, {}, false, false, true},
      {"absolute mouse (virtual machine tablet)", {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, stick, {REL_WHEEL}, {}, false,
       false, true},
      {"touchpad", {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP},
       {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}, {},
       {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}, false, false, true},
      {"touchscreen", {BTN_TOUCH}, {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}, {}, {INPUT_PROP_DIRECT},
       false},
      {"pen tablet with stylus buttons", {BTN_TOOL_PEN, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH},
       {ABS_X, ABS_Y, ABS_PRESSURE, ABS_TILT_X, ABS_TILT_Y}, {}, {}, false},
      {"tablet pad: numbered buttons, a wheel and gamepad-range buttons", {BTN_0, BTN_1, BTN_2, BTN_SOUTH, BTN_EAST},
       {}, {REL_WHEEL}, {}, false},
      {"gamepad motion sensor", {}, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {}, {INPUT_PROP_ACCELEROMETER},
       false},
      {"accelerometer without the property: X/Y/Z and no keys", {}, {ABS_X, ABS_Y, ABS_Z}, {}, {}, false},
      {"power button", {KEY_POWER}, {}, {}, {}, false, true},
      {"PC speaker: no keys, no axes", {}, {}, {}, {}, false},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const EvdevCapabilities caps = CapsOf(s);
    EXPECT_EQ(IsGameController(caps), s.controller);
    EXPECT_EQ(HasKeyboardKeys(caps), s.keyboard);
    EXPECT_EQ(HasMouseButtons(caps), s.mouse);
  }
}

TEST(EvdevClassify, ButtonsAreNumberedInJoystickOrder) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"joystick range first, then the BTN_MISC range",
       {BTN_0, BTN_LEFT, BTN_SOUTH, BTN_TRIGGER, BTN_TRIGGER_HAPPY1},
       {BTN_TRIGGER, BTN_SOUTH, BTN_TRIGGER_HAPPY1, BTN_0, BTN_LEFT}},
      {"keyboard keys are no buttons; keys above the joystick range are",
       {KEY_A, KEY_HOMEPAGE, BTN_EAST, KEY_OK, KEY_MAX},
       {BTN_EAST, KEY_OK, KEY_MAX}},
      {"gamepad", {BTN_THUMBR, BTN_SOUTH, BTN_MODE, BTN_EAST}, {BTN_SOUTH, BTN_EAST, BTN_MODE, BTN_THUMBR}},
      {"nothing", {KEY_ESC}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::bitset<KEY_CNT> keys;
    for (int k : c.keys) keys.set(static_cast<std::size_t>(k));
    const std::vector<std::uint16_t> order = JoystickButtonOrder(keys);
    EXPECT_EQ(std::vector<int>(order.begin(), order.end()), c.expected);
  }
}

TEST(EvdevClassify, ButtonNumberingStopsAt128) {
  // 140 buttons: the joystick range (32), the trigger-happy range (40) and
  // 68 codes from KEY_OK; BTN_0 of the misc range would come last of all.
  std::bitset<KEY_CNT> keys;
  std::vector<int> expected;
  for (int c : Range(BTN_JOYSTICK, BTN_DIGI - 1)) expected.push_back(c);
  for (int c : Range(KEY_OK, KEY_OK + 67)) expected.push_back(c);
  for (int c : Range(BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40)) expected.push_back(c);
  for (int c : expected) keys.set(static_cast<std::size_t>(c));
  keys.set(BTN_0);
  ASSERT_EQ(expected.size(), 140u);
  expected.resize(kMaxControllerButtons);

  const std::vector<std::uint16_t> order = JoystickButtonOrder(keys);
  EXPECT_EQ(std::vector<int>(order.begin(), order.end()), expected);
}

TEST(EvdevClassify, EventNodesSortByNumber) {
  EXPECT_EQ(EventNodesInOrder({"event10", "mouse0", "event2", "js0", "event", "eventX", "event1x", "by-id", "event1",
                               "event0", "event99999999999"}),
            (std::vector<std::string>{"event0", "event1", "event2", "event10"}));
  EXPECT_EQ(EventNodeNumber("event17"), 17u);
  EXPECT_FALSE(EventNodeNumber("event-1").has_value());
  EXPECT_FALSE(EventNodeNumber("Event1").has_value());
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
