#include "core/Capture.h"

namespace pivrel::core {

bool Capture::KeyStep::Binds() const {
  if (key_code) return true;
  for (const auto& button : mouse_buttons) {
    if (button) return true;
  }
  return false;
}

void Capture::Start(Mode mode) {
  mode_ = mode;
  prompt_open_ = false;
}

void Capture::End() {
  mode_ = Mode::Idle;
  prompt_open_ = false;
}

Capture::ButtonStep Capture::OnControllerRead(const ControllerRead& read) {
  if (mode_ != Mode::ControllerButton) return {};
  // A device that was not being read is started by this read; the next
  // tick tries again.
  if (read.status == ControllerRead::Status::NotReading) return {};
  if (!prompt_open_) {
    prompt_open_ = true;
    return {ButtonStep::Action::OpenPrompt, 0};
  }
  if (read.status == ControllerRead::Status::ReadFailed) {
    End();
    return {ButtonStep::Action::ReadFailed, 0};
  }
  for (int button = 0; button < kBindableControllerButtons; ++button) {
    if (read.buttons.test(static_cast<std::size_t>(button))) {
      End();
      return {ButtonStep::Action::Bind, button};
    }
  }
  return {};
}

Capture::KeyStep Capture::OnHeldInput(const HeldInput& held) {
  KeyStep step;
  if (mode_ != Mode::KeyOrMouse) return step;
  if (!prompt_open_) {
    prompt_open_ = true;
    step.open_prompt = true;
    return step;
  }
  for (std::size_t code = 0; code < held.keys.size(); ++code) {
    if (held.keys.test(code)) {
      step.key_code = static_cast<std::uint8_t>(code);
      break;
    }
  }
  for (std::size_t index = 0; index < kMouseButtonCount; ++index) {
    if (held.mouse_buttons.test(index)) step.mouse_buttons[index] = MouseButtonAt(static_cast<std::uint32_t>(index));
  }
  if (step.Binds()) End();
  return step;
}

}  // namespace pivrel::core
