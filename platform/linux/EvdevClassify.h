// Pure rules over an event node's capability bits: which nodes are game
// controllers, keyboards or mice, how a controller's buttons are numbered,
// and the order in which nodes are visited. No device is touched here, so the
// rules are tested without a kernel.
#pragma once

#include <linux/input-event-codes.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/InputDevices.h"

namespace pivrel::platform::gnu_linux {

// What an event node says it can report.
struct EvdevCapabilities {
  std::bitset<EV_CNT> types;
  std::bitset<KEY_CNT> keys;
  std::bitset<ABS_CNT> abs;
  std::bitset<REL_CNT> rel;
  std::bitset<INPUT_PROP_CNT> props;
};

// Whether a node is a joystick or gamepad, by the rules udev uses to set
// ID_INPUT_JOYSTICK: joystick-range buttons (BTN_JOYSTICK..BTN_DIGI-1,
// BTN_TRIGGER_HAPPY*, BTN_DPAD_*) or joystick axes, unless the node is an
// accelerometer, tablet, touchpad, touchscreen or absolute mouse, a mouse
// whose many buttons run into the joystick range, a keyboard with a few stray
// joystick buttons, or has fewer than two joystick buttons and axes in all.
bool IsGameController(const EvdevCapabilities& caps);

// Whether a node has at least one key that has a keyboard code.
bool HasKeyboardKeys(const EvdevCapabilities& caps);

// Whether a node has at least one of the five mouse buttons (BTN_LEFT,
// BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA).
bool HasMouseButtons(const EvdevCapabilities& caps);

// A controller read holds this many buttons.
constexpr std::size_t kMaxControllerButtons = core::kControllerButtonCount;

// A controller's button codes in the order the kernel's joystick interface
// numbers them: every code from BTN_JOYSTICK to KEY_MAX the node has,
// ascending, then every code from BTN_MISC to BTN_JOYSTICK-1. Button i of
// a controller read is element i. At most kMaxControllerButtons; codes
// below BTN_MISC (keyboard keys) are never buttons.
std::vector<std::uint16_t> JoystickButtonOrder(const std::bitset<KEY_CNT>& keys);

// N of a directory entry named "eventN" (decimal digits only); nothing for
// any other name.
std::optional<unsigned> EventNodeNumber(std::string_view file_name);

// Keeps the "eventN" names of `file_names` and sorts them by N, so that
// event2 comes before event10.
std::vector<std::string> EventNodesInOrder(std::vector<std::string> file_names);

}  // namespace pivrel::platform::gnu_linux
