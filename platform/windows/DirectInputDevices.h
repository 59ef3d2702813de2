// The controllers, keyboard and mouse through DirectInput 8: every attached
// game controller that can be created, the system keyboard and the system
// mouse, all shared with other programs and read in the background.
//
// Nothing is acquired at start: each device is acquired on the failure path
// of its first poll or read, and acquired again the same way whenever it has
// been lost (focus changes, a desktop switch).
#pragma once

#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/InputDevices.h"
#include "platform/windows/Owners.h"

namespace pivrel::platform::windows {

using DirectInputDevice = ComRef<IDirectInputDevice8A>;

// Acquires `device`, again while it answers "input lost", a bounded number
// of times. Returns the last answer.
HRESULT AcquireDevice(IDirectInputDevice8A& device);

// What tells a DirectInput controller from another: its product's vendor and
// product ids, its name, and its instance (kept across unplugging).
core::ControllerIdentity IdentityOf(const DIDEVICEINSTANCEA& instance);

// A game controller read through DIJOYSTATE2's 128 button bytes.
class DirectInputController final : public core::Controller {
 public:
  // `alive` stays set while this object exists (the device list's record
  // that the controller is taken).
  DirectInputController(DirectInputDevice device, core::ControllerIdentity identity, std::optional<int> buttons,
                        std::shared_ptr<bool> alive)
      : device_(std::move(device)), identity_(std::move(identity)), buttons_(buttons), alive_(std::move(alive)) {}
  ~DirectInputController() override;

  // Poll failed: acquired now, NotReading. The state read failed:
  // ReadFailed. Gone once acquiring says the device is unplugged.
  core::ControllerRead Read() override;
  const core::ControllerIdentity& Identity() const override { return identity_; }
  std::optional<int> ButtonCount() const override { return buttons_; }
  // Whether DirectInput still reports the device attached.
  bool Present() override;

 private:
  DirectInputDevice device_;
  core::ControllerIdentity identity_;
  std::optional<int> buttons_;
  std::shared_ptr<bool> alive_;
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

// Brings the devices up once, with `window` as the window of their
// cooperative levels, then hands over controllers attached later. The root
// stays for the life of this object.
class DirectInputDevices final : public core::InputDevices {
 public:
  // A controller that takes the place of DirectInput's game controllers
  // (test builds on machines without one).
  struct StandInController {
    std::unique_ptr<core::Controller> controller;
  };
  using ControllerStandIn = std::function<StandInController()>;

  // `window` must exist when Start runs.
  DirectInputDevices(HINSTANCE instance, HWND window, ControllerStandIn stand_in = {})
      : instance_(instance), window_(window), stand_in_(std::move(stand_in)) {}

  core::StartedDevices Start() override;
  // Attached controllers not taken yet (a controller whose object was
  // destroyed counts as not taken, so one plugged in again comes back).
  std::vector<std::unique_ptr<core::Controller>> TakeArrivedControllers() override;

 private:
  struct Opened {
    std::unique_ptr<core::Controller> controller;
    bool format_set = false;
    bool shared = false;
  };
  // Creates and configures every attached controller not taken yet.
  std::vector<Opened> OpenNewControllers(bool* listed);

  HINSTANCE instance_;
  HWND window_;
  ControllerStandIn stand_in_;
  ComRef<IDirectInput8A> root_;
  // Instance GUID (as text) of each controller handed out, and whether its
  // object still exists.
  std::map<std::string, std::weak_ptr<bool>> taken_;
};

}  // namespace pivrel::platform::windows
