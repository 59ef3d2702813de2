#include "platform/linux/EvdevClassify.h"

#include <algorithm>
#include <charconv>

#include "platform/linux/KeyCodes.h"

namespace pivrel::platform::gnu_linux {

namespace {

std::size_t CountIn(const std::bitset<KEY_CNT>& keys, int first, int last_inclusive) {
  std::size_t n = 0;
  for (int code = first; code <= last_inclusive; ++code) n += keys.test(static_cast<std::size_t>(code)) ? 1 : 0;
  return n;
}

}  // namespace

bool IsGameController(const EvdevCapabilities& caps) {
  const auto& keys = caps.keys;
  const auto& abs = caps.abs;
  const bool has_keys = caps.types.test(EV_KEY);
  const bool has_abs_coordinates = abs.test(ABS_X) && abs.test(ABS_Y);
  const bool has_3d_coordinates = has_abs_coordinates && abs.test(ABS_Z);

  // Motion sensors (a gamepad's own included) sit on a node of their own.
  if (caps.props.test(INPUT_PROP_ACCELEROMETER) || (!has_keys && has_3d_coordinates)) return false;

  const bool has_stylus = keys.test(BTN_STYLUS);
  const bool has_pen = keys.test(BTN_TOOL_PEN);
  const bool finger_but_no_pen = keys.test(BTN_TOOL_FINGER) && !has_pen;
  const bool has_mouse_button = CountIn(keys, BTN_MOUSE, BTN_JOYSTICK - 1) > 0;
  const bool is_direct = caps.props.test(INPUT_PROP_DIRECT);
  const bool has_touch = keys.test(BTN_TOUCH);
  const bool has_pad_buttons = keys.test(BTN_0) && keys.test(BTN_1) && !has_pen;
  const bool has_wheel = caps.types.test(EV_REL) && (caps.rel.test(REL_WHEEL) || caps.rel.test(REL_HWHEEL));

  // A mouse with more than sixteen buttons runs into the joystick range;
  // its last mouse-range code gives it away.
  std::size_t joystick_buttons = 0;
  if (!keys.test(BTN_JOYSTICK - 1)) {
    joystick_buttons = CountIn(keys, BTN_JOYSTICK, BTN_DIGI - 1) +
                       CountIn(keys, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40) +
                       CountIn(keys, BTN_DPAD_UP, BTN_DPAD_RIGHT);
  }
  std::size_t joystick_axes = 0;
  for (int axis = ABS_RX; axis < ABS_PRESSURE; ++axis) {
    joystick_axes += abs.test(static_cast<std::size_t>(axis)) ? 1 : 0;
  }
  const bool joystick_like = joystick_buttons > 0 || joystick_axes > 0;

  bool is_joystick = false;
  if (has_abs_coordinates) {
    // Pens, fingers, mouse buttons and touch claim X/Y before a joystick does.
    const bool other_pointer = has_stylus || has_pen || (finger_but_no_pen && !is_direct) || has_mouse_button ||
                               has_touch || is_direct;
    is_joystick = !other_pointer && joystick_like;
  } else {
    is_joystick = joystick_like;
  }
  if (!is_joystick) return false;

  // Keyboards with a few stray joystick buttons: several well-known keyboard
  // keys, or too little of a joystick to be one.
  static constexpr int kWellKnownKeyboardKeys[] = {
      KEY_LEFTCTRL, KEY_CAPSLOCK, KEY_NUMLOCK, KEY_INSERT,     KEY_MUTE,
      KEY_CALC,     KEY_FILE,     KEY_MAIL,    KEY_PLAYPAUSE, KEY_BRIGHTNESSDOWN,
  };
  std::size_t well_known_keys = 0;
  if (has_keys) {
    for (int key : kWellKnownKeyboardKeys) well_known_keys += keys.test(static_cast<std::size_t>(key)) ? 1 : 0;
  }
  if (well_known_keys >= 4 || joystick_buttons + joystick_axes < 2) return false;
  // A tablet pad with a wheel, not a joystick.
  if (has_wheel && has_pad_buttons) return false;
  return true;
}

bool HasKeyboardKeys(const EvdevCapabilities& caps) {
  for (const KeyCodePair& pair : KeyCodePairs()) {
    if (pair.linux_key < KEY_CNT && caps.keys.test(pair.linux_key)) return true;
  }
  return false;
}

bool HasMouseButtons(const EvdevCapabilities& caps) { return CountIn(caps.keys, BTN_LEFT, BTN_EXTRA) > 0; }

std::vector<std::uint16_t> JoystickButtonOrder(const std::bitset<KEY_CNT>& keys) {
  std::vector<std::uint16_t> order;
  const auto take = [&](int first, int last_inclusive) {
    for (int code = first; code <= last_inclusive && order.size() < kMaxControllerButtons; ++code) {
      if (keys.test(static_cast<std::size_t>(code))) order.push_back(static_cast<std::uint16_t>(code));
    }
  };
  take(BTN_JOYSTICK, KEY_MAX);
  take(BTN_MISC, BTN_JOYSTICK - 1);
  return order;
}

std::optional<unsigned> EventNodeNumber(std::string_view file_name) {
  constexpr std::string_view kPrefix = "event";
  if (!file_name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view digits = file_name.substr(kPrefix.size());
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  unsigned number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

std::vector<std::string> EventNodesInOrder(std::vector<std::string> file_names) {
  std::erase_if(file_names, [](const std::string& name) { return !EventNodeNumber(name).has_value(); });
  std::sort(file_names.begin(), file_names.end(), [](const std::string& a, const std::string& b) {
    const unsigned na = *EventNodeNumber(a);
    const unsigned nb = *EventNodeNumber(b);
    return na != nb ? na < nb : a < b;
  });
  return file_names;
}

}  // namespace pivrel::platform::gnu_linux
