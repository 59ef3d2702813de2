// The relay's decision, free of devices and time: from one successful read
// of the controller's buttons, the bound button and whether a press is
// outstanding, decide whether to press, release or do nothing.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pivrel::relay {

constexpr int kControllerButtons = 128;

// The controller buttons held in one read.
class PressedButtons {
 public:
  // A byte with the high bit set is a held button.
  static PressedButtons FromState(std::span<const std::uint8_t, kControllerButtons> button_bytes);

  bool Contains(int button) const { return button >= 0 && button < kControllerButtons && held_.test(button); }
  bool Empty() const { return held_.none(); }
  // The held numbers in ascending order, each "%02d", with no separator:
  // buttons 0, 3 and 12 give "000312". Formats on demand; the tick never needs it.
  std::string Text() const;

 private:
  std::bitset<kControllerButtons> held_;
};

// The bound button's number: the two decimal digits that begin
// `bound_joy_button` ("03" and "031" give 3). Nothing when the text is
// shorter or does not begin with two digits; such a binding never matches.
std::optional<int> BoundButtonNumber(std::string_view bound_joy_button);

// Whether the bound button is among the held ones. Compared as numbers, so
// buttons 100..127 never stand in for a bound 10, 11, 12 or 01.
bool IsBoundButtonPressed(const PressedButtons& pressed, std::string_view bound_joy_button);

enum class RelayOutcome { Nothing, Press, Release };

struct RelayDecision {
  RelayOutcome outcome = RelayOutcome::Nothing;
  bool bound_held = false;  // BoundHeld after this read

  friend bool operator==(const RelayDecision&, const RelayDecision&) = default;
};

// One tick's decision. A press comes only when none is outstanding, a release
// only when one is; so over a run they alternate, beginning with a press.
RelayDecision DecideRelay(std::span<const std::uint8_t, kControllerButtons> button_bytes,
                          std::string_view bound_joy_button, bool bound_held);

}  // namespace pivrel::relay
