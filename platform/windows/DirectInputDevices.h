// The controller, keyboard and mouse through DirectInput 8: the first
// attached game controller that can be created, the system keyboard and the
// system mouse, all shared with other programs and read in the background.
//
// Nothing is acquired at start: each device is acquired on the failure path
// of its first poll or read, and acquired again the same way whenever it has
// been lost (focus changes, a desktop switch).
#pragma once

#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>

#include <functional>
#include <memory>

#include "core/ports/InputDevices.h"
#include "platform/windows/Owners.h"

namespace pivrel::platform::windows {

using DirectInputDevice = ComRef<IDirectInputDevice8A>;

// Acquires `device`, again while it answers "input lost", a bounded number
// of times. Returns the last answer.
HRESULT AcquireDevice(IDirectInputDevice8A& device);

// A game controller read through DIJOYSTATE2's 128 button bytes.
class DirectInputController final : public core::Controller {
 public:
  explicit DirectInputController(DirectInputDevice device) : device_(std::move(device)) {}
  ~DirectInputController() override;

  // Poll failed: acquired now, NotReading. The state read failed:
  // ReadFailed. Gone once acquiring says the device is unplugged.
  core::ControllerRead Read() override;

 private:
  DirectInputDevice device_;
  bool gone_ = false;
};

// The system keyboard (256 bytes) and mouse (DIMOUSESTATE2); either may be
// missing. A failed read counts as nothing held; the keyboard is acquired
// again after a failed read, else the mouse after its failed read.
class DirectInputKeyboardAndMouse final : public core::KeyboardAndMouse {
 public:
  DirectInputKeyboardAndMouse(DirectInputDevice keyboard, DirectInputDevice mouse)
      : keyboard_(std::move(keyboard)), mouse_(std::move(mouse)) {}
  ~DirectInputKeyboardAndMouse() override;

  core::HeldInput Read() override;

 private:
  DirectInputDevice keyboard_;
  DirectInputDevice mouse_;
};

// Brings the three devices up once, with `window` as the window of their
// cooperative levels. The root stays for the life of this object.
class DirectInputDevices final : public core::InputDevices {
 public:
  // A controller that takes the place of DirectInput's game controllers
  // (test builds on machines without one), with its button count.
  struct StandInController {
    std::unique_ptr<core::Controller> controller;
    int buttons = 0;
  };
  using ControllerStandIn = std::function<StandInController()>;

  // `window` must exist when Start runs.
  DirectInputDevices(HINSTANCE instance, HWND window, ControllerStandIn stand_in = {})
      : instance_(instance), window_(window), stand_in_(std::move(stand_in)) {}

  core::StartedDevices Start() override;

 private:
  HINSTANCE instance_;
  HWND window_;
  ControllerStandIn stand_in_;
  ComRef<IDirectInput8A> root_;
};

}  // namespace pivrel::platform::windows
