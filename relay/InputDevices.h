// Brings the controller, keyboard and mouse up once at start and down once at
// close, reporting each step in the task monitor.
#pragma once

#include "platform/DeviceLayer.h"
#include "relay/AppState.h"
#include "relay/MainWindowControls.h"
#include "relay/Notices.h"

namespace pivrel::relay {

inline constexpr const char* kJoystickNotFound = "Joystick not found.";

// Creates the root, takes the first attached controller that can be opened,
// creates the system keyboard and mouse, and configures all three for shared
// background reading. Acquires nothing. A failed step logs its line and the
// next step follows; a step whose object is missing is skipped. Without a
// controller: NoJoystick, the "Joystick not found." box, its log line, and
// the three command buttons disabled.
void StartInputDevices(AppState& state, const platform::InputRootFactory& create_root,
                       platform::WindowHandle window, MainWindowControls& controls, TaskMonitor& log,
                       ErrorBox& errors);

// The enumeration callback: keeps the first controller whose device can be
// created and stops there.
platform::EnumAction OnJoystickFound(AppState& state, const platform::DeviceInstance& instance);

// Disables the three timers, then unacquires and releases the controller,
// keyboard and mouse, in that order (those that exist). Does nothing at all
// after a start without a controller. The root stays.
void StopInputDevices(AppState& state, MainWindowControls& controls);

}  // namespace pivrel::relay
