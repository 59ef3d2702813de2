#include "platform/fake/ScriptedDevices.h"

namespace pivrel::platform::fake {

void ControllerScript::Hold(std::initializer_list<int> button_numbers) {
  core::ButtonSnapshot now;
  for (int number : button_numbers) now.set(static_cast<std::size_t>(number));
  went_down |= now & ~buttons;
  went_up |= buttons & ~now;
  buttons = now;
}

void ControllerScript::Tap(int button_number) {
  went_down.set(static_cast<std::size_t>(button_number));
  went_up.set(static_cast<std::size_t>(button_number));
}

core::ControllerRead ScriptedController::Read() {
  ControllerScript& script = *script_;
  ++script.reads;
  core::ControllerRead read;
  read.gone = script.gone;
  if (!script.queued.empty()) {
    read.status = script.queued.front();
    script.queued.pop_front();
  } else if (script.gone) {
    read.status = core::ControllerRead::Status::NotReading;
  }
  if (read.status == core::ControllerRead::Status::Buttons) {
    read.buttons = script.buttons;
    read.went_down = script.went_down;
    read.went_up = script.went_up;
  }
  script.went_down.reset();
  script.went_up.reset();
  return read;
}

void KeyboardAndMouseScript::HoldKeys(std::initializer_list<int> codes) {
  held.keys.reset();
  for (int code : codes) held.keys.set(static_cast<std::size_t>(code));
}

void KeyboardAndMouseScript::HoldMouseButtons(std::initializer_list<int> indices) {
  held.mouse_buttons.reset();
  for (int index : indices) held.mouse_buttons.set(static_cast<std::size_t>(index));
}

core::HeldInput ScriptedKeyboardAndMouse::Read() {
  ++script_->reads;
  return script_->held;
}

core::StartedDevices ScriptedInputDevices::Start() {
  ++starts;
  core::StartedDevices devices;
  devices.setup = setup;
  if (controller_present) {
    controller->released = false;
    devices.controllers.push_back(std::make_unique<ScriptedController>(controller));
  }
  for (const auto& more : more_controllers) {
    more->released = false;
    devices.controllers.push_back(std::make_unique<ScriptedController>(more));
  }
  if (keyboard_and_mouse_present) {
    keyboard_and_mouse->released = false;
    devices.keyboard_and_mouse = std::make_unique<ScriptedKeyboardAndMouse>(keyboard_and_mouse);
  }
  return devices;
}

std::vector<std::unique_ptr<core::Controller>> ScriptedInputDevices::TakeArrivedControllers() {
  std::vector<std::unique_ptr<core::Controller>> arrived;
  for (const auto& script : arriving) {
    script->released = false;
    arrived.push_back(std::make_unique<ScriptedController>(script));
  }
  arriving.clear();
  return arrived;
}

std::shared_ptr<ControllerScript> ScriptedInputDevices::Pad(std::string name, std::string unique_id) {
  auto script = std::make_shared<ControllerScript>();
  script->identity.name = std::move(name);
  script->identity.unique_id = std::move(unique_id);
  script->button_count = 12;
  return script;
}

}  // namespace pivrel::platform::fake
