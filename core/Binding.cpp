#include "core/Binding.h"

#include "core/StoredTexts.h"

namespace pivrel::core {

void Binding::SetStored(const StoredValues& values) {
  controller_button_text_ = values.controller_button;
  key_text_ = values.keyboard_key;
  mouse_text_ = values.mouse_button;
  target_device_text_ = values.target_device;
  controller_button_ = ControllerButtonFromText(controller_button_text_);
}

void Binding::SetControllerButton(int button) {
  controller_button_text_ = core::ControllerButtonText(button);
  controller_button_ = button;
}

Binding::Applied Binding::SetKey(std::uint8_t code) {
  key_text_ = KeyCodeText(code);
  target_device_text_ = kKeyboardDevice;
  return ApplyKeyText();
}

Binding::Applied Binding::SetMouseButton(MouseButton button) {
  mouse_text_ = MouseButtonText(button);
  target_device_text_ = kMouseDevice;
  return ApplyMouseText();
}

Binding::Applied Binding::ApplyKeyText() {
  // Negative values are refused with the rest: the table is looked up unsigned.
  const auto key = SupportedKey(static_cast<std::uint32_t>(ConvertCodeText(key_text_)));
  if (!key) return Applied::Unsupported;
  key_ = key;
  return Applied::Yes;
}

Binding::Applied Binding::ApplyMouseText() {
  const auto button = MouseButtonAt(static_cast<std::uint32_t>(ConvertCodeText(mouse_text_)));
  if (!button) return Applied::Unsupported;
  mouse_button_ = button;
  return Applied::Yes;
}

std::optional<OutputTarget> Binding::Target() const {
  if (target_device_text_ == kKeyboardDevice) {
    if (key_) return OutputTarget{*key_};
    return std::nullopt;
  }
  if (mouse_button_) return OutputTarget{*mouse_button_};
  return std::nullopt;
}

}  // namespace pivrel::core
