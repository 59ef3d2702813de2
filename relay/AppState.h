// The program's process-wide values, in one object shared by the windows,
// the relay, the capture and the settings store. Created once at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DeviceLayer.h"
#include "relay/OutputParameters.h"

namespace pivrel::relay {

struct AppState {
  // Settings texts, empty at start.
  std::string BoundJoyButton;    // controller button, "%02d"
  std::string BoundKeyCode;      // keyboard code, "0x%02x"
  std::string BoundMouseButton;  // mouse button index, decimal 0..4
  std::string TargetDevice;      // "Keyboard" or "Mouse": which binding is in force

  OutputParameters Output;

  std::uint8_t EngineOn = 0;  // 1 while the relay is bound ("Unbind" showing)
  std::uint8_t SoundOn = 0;   // 1: radio sounds play
  bool NoJoystick = false;    // set once when no controller was opened at start

  // Devices, empty until created at start. Destroying a device releases it;
  // an empty JoystickDevice after start means no controller is present.
  std::unique_ptr<platform::InputRoot> DirectInputRoot;
  std::unique_ptr<platform::InputDevice> JoystickDevice;
  std::unique_ptr<platform::InputDevice> KeyboardDevice;
  std::unique_ptr<platform::InputDevice> MouseDevice;
};

}  // namespace pivrel::relay
