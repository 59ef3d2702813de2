// The binding in force: which controller button, and which key or mouse
// button it holds down. Keeps the stored texts as they were read or captured
// (the labels show them unchanged) and what they mean, parsed once when set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/KeyTable.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"

namespace pivrel::core {

class Binding {
 public:
  enum class Applied { Yes, Unsupported };

  // Takes the stored texts as they are; applies nothing.
  void SetStored(const StoredValues& values);

  // A captured controller button.
  void SetControllerButton(int button);
  // A captured key or mouse button: its text, and it becomes the one in force.
  Applied SetKey(std::uint8_t code);
  Applied SetMouseButton(MouseButton button);

  // Applies the stored key (or mouse-button) text. Throws ConvertError when
  // it is no integer; a value outside the tables is Unsupported and leaves
  // the key (button) applied before.
  Applied ApplyKeyText();
  Applied ApplyMouseText();

  const std::string& ControllerButtonText() const { return controller_button_text_; }
  const std::string& KeyText() const { return key_text_; }
  const std::string& MouseText() const { return mouse_text_; }
  const std::string& TargetDeviceText() const { return target_device_text_; }

  // The bound controller button; nothing when the text names none.
  std::optional<int> ControllerButton() const { return controller_button_; }
  // What a press sends: the applied key when the keyboard is in force, else
  // the applied mouse button; nothing when that one was never applied.
  std::optional<OutputTarget> Target() const;

 private:
  std::string controller_button_text_;
  std::string key_text_;
  std::string mouse_text_;
  std::string target_device_text_;
  std::optional<int> controller_button_;
  std::optional<KeyboardKey> key_;
  std::optional<MouseButton> mouse_button_;
};

}  // namespace pivrel::core
