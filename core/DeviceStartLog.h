// The task monitor's lines about bringing the input devices up at start.
#pragma once

#include "core/ports/InputDevices.h"
#include "core/ports/SessionView.h"

namespace pivrel::core {

inline constexpr const char* kTaskMonitorTitle = "*** Task Monitor ***";

// The lines up to the search for a controller: the title, then one line per
// step that failed or that reports success.
void LogDeviceSearch(const DeviceSetup& setup, TaskMonitor& log);

// The line when no controller was found ("Joystick not found." is shown
// before it).
void LogNoController(TaskMonitor& log);

// The lines after a controller was opened: each configuration step and the
// number of the controller's buttons.
void LogControllerSetup(const DeviceSetup& setup, TaskMonitor& log);

}  // namespace pivrel::core
