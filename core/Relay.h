// The relay: from a snapshot of the controller's buttons, presses the bound
// key or mouse button when the bound button goes down and releases it when it
// comes up, with the radio sounds when they are on.
#pragma once

#include <optional>

#include "core/ports/InputDevices.h"
#include "core/ports/Output.h"
#include "core/ports/Sound.h"

namespace pivrel::core {

class Relay {
 public:
  // Both must outlive the relay.
  Relay(Output& output, Sound& sound) : output_(output), sound_(sound) {}

  // One evaluation. A press comes only when none is outstanding and a release
  // only when one is, so they alternate, beginning with a press. A binding
  // without a target still plays and remembers its press (it sends nothing).
  void Evaluate(const ButtonSnapshot& buttons, std::optional<int> bound_button,
                const std::optional<OutputTarget>& target, bool sounds);

  // One read of the controller: its buttons are evaluated, after the edges
  // it saw since the previous read, so that none is lost between two reads:
  // a release seen ends the press even when the button is down again (a
  // release, then a press); a press that came up again before the read
  // gives a press and then its release. A button pressed, released and
  // pressed again shows as one press. A controller that is gone for good
  // never comes up again, so its press is let go now.
  void OnRead(const ControllerRead& read, std::optional<int> bound_button, const std::optional<OutputTarget>& target,
              bool sounds);

  // Releases at once what the outstanding press pressed, even when the
  // binding changed since; nothing when none is outstanding. No key is ever
  // left down: "Unbind", a capture, closing and a lost controller call it.
  void ReleaseHeld(bool sounds);

  // Another controller is read from now on while the relay runs (one came
  // back, or replaced the one in use): its bound button must be seen up
  // before it presses, so a button still held through the change presses
  // nothing. Cancelled when the relay stops (a later start presses what is
  // held, as always).
  void AwaitRelease() { awaiting_release_ = true; }
  void CancelAwaitedRelease() { awaiting_release_ = false; }

  // True from a press until its release.
  bool Held() const { return held_.has_value(); }

 private:
  struct Press {
    std::optional<OutputTarget> target;
  };

  void PressNow(const std::optional<OutputTarget>& target, bool sounds);

  Output& output_;
  Sound& sound_;
  std::optional<Press> held_;
  bool awaiting_release_ = false;
};

}  // namespace pivrel::core
