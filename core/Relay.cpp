#include "core/Relay.h"

namespace pivrel::core {

void Relay::Evaluate(const ButtonSnapshot& buttons, std::optional<int> bound_button,
                     const std::optional<OutputTarget>& target, bool sounds) {
  const bool down = bound_button && *bound_button >= 0 &&
                    static_cast<std::size_t>(*bound_button) < buttons.size() &&
                    buttons.test(static_cast<std::size_t>(*bound_button));
  if (awaiting_release_) {
    if (down) return;
    awaiting_release_ = false;
  }
  if (down && !held_) {
    if (sounds) sound_.Play(RadioSound::Start);
    if (target) output_.Press(*target);
    held_ = Press{target};
  } else if (!down && held_) {
    ReleaseHeld(sounds);
  }
}

void Relay::OnRead(const ControllerRead& read, std::optional<int> bound_button,
                   const std::optional<OutputTarget>& target, bool sounds) {
  if (read.status == ControllerRead::Status::Buttons) {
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
