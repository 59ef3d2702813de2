#include "core/DeviceStartLog.h"

#include <string>

namespace pivrel::core {

namespace {

// `success_line` may be null: that step says nothing when it works.
void Step(bool succeeded, TaskMonitor& log, const char* success_line, const char* failure_line) {
  if (!succeeded) {
    log.AppendLine(failure_line);
  } else if (success_line != nullptr) {
    log.AppendLine(success_line);
  }
}

}  // namespace

void LogDeviceSearch(const DeviceSetup& setup, TaskMonitor& log) {
  log.AppendLine(kTaskMonitorTitle);
  Step(setup.input_system_ready, log, "- DirectInput initialized", "- Error: failed to create DirectInput interface");
  // Without the input system nothing could be looked for: those steps say nothing.
  if (!setup.input_system_ready) return;
  Step(setup.controllers_listed, log, "- Enum device created", "- Error: failed to enum devices");
  Step(setup.keyboard_opened, log, nullptr, "- Error: Can\u00B4t init keyboard");
  Step(setup.mouse_opened, log, nullptr, "- Error: Can\u00B4t init mouse");
}

void LogNoController(TaskMonitor& log) { log.AppendLine("- Error: find a input device"); }

void LogControllerSetup(const DeviceSetup& setup, std::optional<int> controller_buttons, TaskMonitor& log) {
  const bool keyboard = setup.input_system_ready && setup.keyboard_opened;
  const bool mouse = setup.input_system_ready && setup.mouse_opened;
  log.AppendLine("- DirectInput devices ready");
  Step(setup.controller_format_set, log, "- Joystick data format setup", "- Error: failed to set data format");
  if (keyboard) Step(setup.keyboard_format_set, log, nullptr, "- Error: failed to set keyboard data format");
  if (mouse) Step(setup.mouse_format_set, log, nullptr, "- Error: failed to set mouse data format");
  Step(setup.controller_shared, log, "- Setting cooperative level", "- Error: failed to set cooperative level");
  if (keyboard) Step(setup.keyboard_shared, log, nullptr, "Error: failed to set keyboard cooperative");
  if (mouse) Step(setup.mouse_shared, log, nullptr, "Error: failed to set mouse cooperative");
  if (controller_buttons) {
    log.AppendLine("- " + std::to_string(*controller_buttons) + " joystick buttons available");
  } else {
    log.AppendLine("Error: failed getting joystick capabilities");
  }
}

namespace {

void ControllerLine(std::string_view time, std::string_view what, std::string_view name, TaskMonitor& log) {
  log.AppendLine("* " + std::string(time) + "- " + std::string(what) + std::string(name));
}

}  // namespace

void LogControllerFound(std::string_view time, std::string_view name, TaskMonitor& log) {
  ControllerLine(time, "Joystick found: ", name, log);
}

void LogControllerLost(std::string_view time, std::string_view name, TaskMonitor& log) {
  ControllerLine(time, "Joystick lost: ", name, log);
}

void LogControllerSelected(std::string_view time, std::string_view name, TaskMonitor& log) {
  ControllerLine(time, "Joystick selected: ", name, log);
}

}  // namespace pivrel::core
