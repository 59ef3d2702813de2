#include "relay/InputDevices.h"

#include <string>

namespace pivrel::relay {

using namespace platform;

namespace {

constexpr std::uint32_t kSharedBackground = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;

// Logs `failure_line` when `result` failed and `success_line` (if any) when
// it did not.
void Report(const DiResult& result, TaskMonitor& log, const char* success_line, const char* failure_line) {
  if (result.Failed()) {
    log.AppendLogLine(failure_line);
  } else if (success_line != nullptr) {
    log.AppendLogLine(success_line);
  }
}

}  // namespace

EnumAction OnJoystickFound(AppState& state, const DeviceInstance& instance) {
  const DiResult created = state.DirectInputRoot->CreateDevice(instance.guidInstance, state.JoystickDevice);
  return created.Failed() ? EnumAction::Continue : EnumAction::Stop;
}

void StartInputDevices(AppState& state, const InputRootFactory& create_root, WindowHandle window,
                       MainWindowControls& controls, TaskMonitor& log, ErrorBox& errors) {
  log.AppendLogLine("*** Task Monitor ***");

  Report(create_root(state.DirectInputRoot), log, "- DirectInput initialized",
         "- Error: failed to create DirectInput interface");

  // Without a root nothing can be enumerated or created: those steps are
  // skipped and the start ends on the no-controller path.
  if (InputRoot* root = state.DirectInputRoot.get()) {
    Report(root->EnumDevices(
               DI8DEVCLASS_GAMECTRL,
               [&state](const DeviceInstance& instance) { return OnJoystickFound(state, instance); },
               DIEDFL_ATTACHEDONLY),
           log, "- Enum device created", "- Error: failed to enum devices");
    Report(root->CreateDevice(GUID_SysKeyboard, state.KeyboardDevice), log, nullptr,
           "- Error: Can\u00B4t init keyboard");
    Report(root->CreateDevice(GUID_SysMouse, state.MouseDevice), log, nullptr, "- Error: Can\u00B4t init mouse");
  }

  InputDevice* joystick = state.JoystickDevice.get();
  InputDevice* keyboard = state.KeyboardDevice.get();
  InputDevice* mouse = state.MouseDevice.get();
  if (joystick == nullptr) {
    state.NoJoystick = true;
    errors.ShowError(kJoystickNotFound);
    log.AppendLogLine("- Error: find a input device");
    controls.SetButtonEnabled(CommandButton::Button1, false);
    controls.SetButtonEnabled(CommandButton::Button2, false);
    controls.SetButtonEnabled(CommandButton::Button3, false);
    return;
  }

  log.AppendLogLine("- DirectInput devices ready");
  Report(joystick->SetDataFormat(DataFormat::Joystick2), log, "- Joystick data format setup",
         "- Error: failed to set data format");
  if (keyboard) {
    Report(keyboard->SetDataFormat(DataFormat::Keyboard), log, nullptr, "- Error: failed to set keyboard data format");
  }
  if (mouse) {
    Report(mouse->SetDataFormat(DataFormat::Mouse2), log, nullptr, "- Error: failed to set mouse data format");
  }
  Report(joystick->SetCooperativeLevel(window, kSharedBackground), log, "- Setting cooperative level",
         "- Error: failed to set cooperative level");
  if (keyboard) {
    Report(keyboard->SetCooperativeLevel(window, kSharedBackground), log, nullptr,
           "Error: failed to set keyboard cooperative");
  }
  if (mouse) {
    Report(mouse->SetCooperativeLevel(window, kSharedBackground), log, nullptr,
           "Error: failed to set mouse cooperative");
  }

  DIDEVCAPS caps{};
  caps.dwSize = sizeof(DIDEVCAPS);
  if (joystick->GetCapabilities(caps).Failed()) {
    log.AppendLogLine("Error: failed getting joystick capabilities");
  } else {
    log.AppendLogLine("- " + std::to_string(caps.dwButtons) + " joystick buttons available");
  }
}

void StopInputDevices(AppState& state, MainWindowControls& controls) {
  if (state.NoJoystick) return;
  controls.SetTimerEnabled(WindowTimer::Timer1, false);
  controls.SetTimerEnabled(WindowTimer::SetTimer1, false);
  controls.SetTimerEnabled(WindowTimer::SetTimer2, false);
  for (auto* device : {&state.JoystickDevice, &state.KeyboardDevice, &state.MouseDevice}) {
    if (*device) {
      (*device)->Unacquire();
      device->reset();  // the release
    }
  }
}

}  // namespace pivrel::relay
