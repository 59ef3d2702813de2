// The task monitor's lines about bringing the input devices up at start, and
// about controllers that come and go later.
#pragma once

#include <optional>
#include <string_view>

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
// number of its buttons (nothing: its capabilities could not be read).
void LogControllerSetup(const DeviceSetup& setup, std::optional<int> controller_buttons, TaskMonitor& log);

// A controller is now the one read: it came (back) or replaced one that went.
// `time` is the time of day.
void LogControllerFound(std::string_view time, std::string_view name, TaskMonitor& log);
// The controller read until now is gone.
void LogControllerLost(std::string_view time, std::string_view name, TaskMonitor& log);
// "Set Button" bound a button of another controller than the one read until now.
void LogControllerSelected(std::string_view time, std::string_view name, TaskMonitor& log);

}  // namespace pivrel::core
