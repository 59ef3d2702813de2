// One relay tick as the session makes it, for tests and benchmarks that
// drive the relay with a real controller and no session: read, evaluate,
// and let go of the press once the controller is gone.
#pragma once

#include <optional>

#include "core/Relay.h"
#include "core/ports/InputDevices.h"

namespace pivrel::testing {

inline void RelayTick(core::Controller& controller, core::Relay& relay, std::optional<int> bound_button,
                      const std::optional<core::OutputTarget>& target, bool sounds) {
  const core::ControllerRead read = controller.Read();
  if (read.status == core::ControllerRead::Status::Buttons) {
    relay.Evaluate(read.buttons, bound_button, target, sounds);
  } else if (read.gone) {
    relay.ReleaseHeld(sounds);
  }
}

}  // namespace pivrel::testing
