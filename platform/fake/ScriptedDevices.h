// Scripted input devices for tests and benchmarks: a controller whose
// buttons and read results the test sets between ticks, a keyboard and mouse
// whose held keys it sets, and the start-up they come from.
//
// Each device's state is shared between the device object and the test, so
// the test can still look at a device after the program released it.
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/InputDevices.h"

namespace pivrel::platform::fake {

struct ControllerScript {
  // Held now; Hold() replaces them.
  core::ButtonSnapshot buttons;
  // The edges the next read reports (and forgets), as a real device's
  // events would: Hold() and Tap() add to them.
  core::ButtonSnapshot went_down;
  core::ButtonSnapshot went_up;
  // The next reads answer these statuses, one per read, before plain reads
  // of `buttons` resume.
  std::deque<core::ControllerRead::Status> queued;
  // Every read says the device is gone (and, unless a status is queued, that
  // it is not being read); it is no longer present.
  bool gone = false;
  core::ControllerIdentity identity{0x0003, 0x045e, 0x028e, 0x0110, "Scripted Pad", ""};
  std::optional<int> button_count;
  int reads = 0;
  bool released = false;  // the device object was destroyed

  void Hold(std::initializer_list<int> button_numbers);
  // `button_number` goes down and up again before the next read.
  void Tap(int button_number);
};

class ScriptedController final : public core::Controller {
 public:
  explicit ScriptedController(std::shared_ptr<ControllerScript> script) : script_(std::move(script)) {}
  ~ScriptedController() override { script_->released = true; }
  core::ControllerRead Read() override;
  const core::ControllerIdentity& Identity() const override { return script_->identity; }
  std::optional<int> ButtonCount() const override { return script_->button_count; }
  bool Present() override { return !script_->gone; }

 private:
  std::shared_ptr<ControllerScript> script_;
};

struct KeyboardAndMouseScript {
  core::HeldInput held;
  int reads = 0;
  bool released = false;

  void HoldKeys(std::initializer_list<int> codes);
  void HoldMouseButtons(std::initializer_list<int> indices);
  void ReleaseAll() { held = {}; }
};

class ScriptedKeyboardAndMouse final : public core::KeyboardAndMouse {
 public:
  explicit ScriptedKeyboardAndMouse(std::shared_ptr<KeyboardAndMouseScript> script) : script_(std::move(script)) {}
  ~ScriptedKeyboardAndMouse() override { script_->released = true; }
  core::HeldInput Read() override;

 private:
  std::shared_ptr<KeyboardAndMouseScript> script_;
};

// The start-up: `setup` as the report; `controller` when
// `controller_present`, then `more_controllers`. Later, the scripts in
// `arriving` are handed over as arrived controllers (and taken out).
class ScriptedInputDevices final : public core::InputDevices {
 public:
  core::StartedDevices Start() override;
  std::vector<std::unique_ptr<core::Controller>> TakeArrivedControllers() override;

  // A pad named `name`, ready to be put in `more_controllers` or `arriving`.
  static std::shared_ptr<ControllerScript> Pad(std::string name, std::string unique_id = {});

  core::DeviceSetup setup;
  bool controller_present = true;
  std::vector<std::shared_ptr<ControllerScript>> more_controllers;
  std::vector<std::shared_ptr<ControllerScript>> arriving;
  bool keyboard_and_mouse_present = true;
  int starts = 0;
  std::shared_ptr<ControllerScript> controller = std::make_shared<ControllerScript>();
  std::shared_ptr<KeyboardAndMouseScript> keyboard_and_mouse = std::make_shared<KeyboardAndMouseScript>();
};

}  // namespace pivrel::platform::fake
