// Being woken by the controller instead of waiting for the relay's next
// tick. The front end implements it; the session says which controller, if
// any, is worth waking for. Everything runs on the user-interface thread.
#pragma once

#include "core/ports/InputDevices.h"

namespace pivrel::core {

class ControllerWake {
 public:
  virtual ~ControllerWake() = default;
  // From now on the front end calls Session::OnControllerActivity() soon
  // after `controller` has something new to read (null: wake for nothing).
  // Call it again after every read of that controller, since a read may
  // close or reopen what the controller reads from, and whenever the watched
  // controller changes; once it returns, nothing of the earlier controller
  // is watched any more. `controller` must stay alive until the next call.
  virtual void Watch(Controller* controller) = 0;
};

}  // namespace pivrel::core
