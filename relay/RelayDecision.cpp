#include "relay/RelayDecision.h"

#include <cstdio>

#include "platform/DeviceLayer.h"

namespace pivrel::relay {

PressedButtons PressedButtons::FromState(std::span<const std::uint8_t, kControllerButtons> button_bytes) {
  PressedButtons pressed;
  for (int i = 0; i < kControllerButtons; ++i) {
    if (button_bytes[static_cast<std::size_t>(i)] & platform::kPressedBit) pressed.held_.set(static_cast<std::size_t>(i));
  }
  return pressed;
}

std::string PressedButtons::Text() const {
  std::string text;
  for (int i = 0; i < kControllerButtons; ++i) {
    if (!held_.test(static_cast<std::size_t>(i))) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", i);
    text += number;
  }
  return text;
}

std::optional<int> BoundButtonNumber(std::string_view bound_joy_button) {
  if (bound_joy_button.size() < 2) return std::nullopt;
  const char tens = bound_joy_button[0];
  const char ones = bound_joy_button[1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  return (tens - '0') * 10 + (ones - '0');
}

bool IsBoundButtonPressed(const PressedButtons& pressed, std::string_view bound_joy_button) {
  const auto bound = BoundButtonNumber(bound_joy_button);
  return bound && pressed.Contains(*bound);
}

RelayDecision DecideRelay(std::span<const std::uint8_t, kControllerButtons> button_bytes,
                          std::string_view bound_joy_button, bool bound_held) {
  const auto bound = BoundButtonNumber(bound_joy_button);
  const bool found = bound && (button_bytes[static_cast<std::size_t>(*bound)] & platform::kPressedBit);
  if (found) return {bound_held ? RelayOutcome::Nothing : RelayOutcome::Press, true};
  if (bound_held) return {RelayOutcome::Release, false};
  return {RelayOutcome::Nothing, false};
}

}  // namespace pivrel::relay
