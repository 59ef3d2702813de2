#include "core/Relay.h"

namespace pivrel::core {

namespace {

bool IsSet(const ButtonSnapshot& buttons, std::optional<int> button) {
  return button && *button >= 0 && static_cast<std::size_t>(*button) < buttons.size() &&
         buttons.test(static_cast<std::size_t>(*button));
}

}  // namespace

void Relay::Evaluate(const ButtonSnapshot& buttons, std::optional<int> bound_button,
                     const std::optional<OutputTarget>& target, bool sounds) {
  const bool down = IsSet(buttons, bound_button);
  if (awaiting_release_) {
    if (down) return;
    awaiting_release_ = false;
  }
  if (down && !held_) {
    PressNow(target, sounds);
  } else if (!down && held_) {
    ReleaseHeld(sounds);
  }
}

void Relay::PressNow(const std::optional<OutputTarget>& target, bool sounds) {
  if (sounds) sound_.Play(RadioSound::Start);
  if (target) output_.Press(*target);
  held_ = Press{target};
}

void Relay::OnRead(const ControllerRead& read, std::optional<int> bound_button,
                   const std::optional<OutputTarget>& target, bool sounds) {
  if (read.status == ControllerRead::Status::Buttons) {
    const bool down_now = IsSet(read.buttons, bound_button);
    // A release since the last evaluation ends the press, even when the
    // button is down again by now: the evaluation below presses anew. It
    // also ends a wait for the button to be seen up.
    if (IsSet(read.went_up, bound_button)) {
      ReleaseHeld(sounds);
      awaiting_release_ = false;
    }
    // A press that came up again before this read: pressed now, and released
    // by the evaluation below, in order.
    if (!held_ && !down_now && IsSet(read.went_down, bound_button)) PressNow(target, sounds);
    Evaluate(read.buttons, bound_button, target, sounds);
  } else if (read.gone) {
    ReleaseHeld(sounds);
  }
}

void Relay::ReleaseHeld(bool sounds) {
  if (!held_) return;
  const Press press = *held_;
  held_.reset();
  if (sounds) sound_.Play(RadioSound::Stop);
  if (press.target) output_.Release(*press.target);
}

}  // namespace pivrel::core
