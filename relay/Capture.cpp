#include "relay/Capture.h"

#include <cstdio>
#include <string>

#include "relay/BindingTables.h"

namespace pivrel::relay {

using namespace platform;

namespace {

constexpr Capture::BindingKind kKeyBinding{"Key ", "Keyboard", "Keyboardkey", &AppState::BoundKeyCode};
constexpr Capture::BindingKind kMouseBinding{"Mouse 0", "Mouse", "MouseButton", &AppState::BoundMouseButton};

// Buttons numbered 100 and above have three digits, which the two-digit
// binding cannot name: they are never bound.
constexpr int kBindableButtons = 100;

}  // namespace

Capture::Capture(AppState& state, MainWindowControls& controls, CaptureWindows& windows, TaskMonitor& log,
                 ErrorBox& errors, SettingWriter store)
    : state_(state), controls_(controls), windows_(windows), log_(log), errors_(errors), store_(std::move(store)) {}

void Capture::Button2Click() {
  store_failed_ = false;
  if (controls_.IsTimerEnabled(WindowTimer::Timer1)) controls_.SetTimerEnabled(WindowTimer::Timer1, false);
  controls_.SetTimerEnabled(WindowTimer::SetTimer1, true);
}

void Capture::Button3Click() {
  store_failed_ = false;
  controls_.SetTimerEnabled(WindowTimer::SetTimer2, true);
}

void Capture::EndButtonCapture() {
  controls_.SetTimerEnabled(WindowTimer::SetTimer1, false);
  windows_.ClosePrompt();
  if (state_.EngineOn) controls_.SetTimerEnabled(WindowTimer::Timer1, true);
}

bool Capture::ReadJoystickState(DIJOYSTATE2& js) {
  InputDevice* joystick = state_.JoystickDevice.get();
  return joystick != nullptr && GetJoystickState(*joystick, js).Succeeded();
}

void Capture::CaptureJoystickButton() {
  InputDevice* joystick = state_.JoystickDevice.get();
  if (shutting_down_ || joystick == nullptr) return;
  if (joystick->Poll().Failed()) {
    AcquireWhileInputLost(*joystick);
    return;
  }
  windows_.SetPromptText(kJoystickPrompt);
  if (!windows_.PromptShowing()) {
    windows_.ShowPromptModal();
    // Later ticks ran inside the prompt; this one reads once more, unless
    // the program closed meanwhile and released the devices, or a failed
    // store ended the capture (shown once already).
    if (shutting_down_ || store_failed_) return;
  }

  DIJOYSTATE2 js{};
  if (!ReadJoystickState(js)) {
    log_.AppendLogLine(kGetStateFailedCaptureLine);
    EndButtonCapture();
    return;
  }
  for (int button = 0; button < kBindableButtons; ++button) {
    if (js.rgbButtons[button] & kPressedBit) {
      char text[8];
      std::snprintf(text, sizeof text, "%02d", button);
      BindJoystickButton(text);
      return;  // the lowest held button is the one bound
    }
  }
}

void Capture::BindJoystickButton(const char* text) {
  state_.BoundJoyButton = text;
  try {
    store_("Jbutton", text);
  } catch (...) {
    store_failed_ = true;
    EndButtonCapture();
    throw;
  }
  windows_.SetButtonLabel(std::string("Joy ") + text);
  EndButtonCapture();
}

void Capture::CaptureKeyOrMouseButton() {
  if (shutting_down_) return;
  // Read before the prompt opens; a tick that opens it scans these after
  // it has closed.
  std::uint8_t keys[kKeyboardStateSize] = {};
  DIMOUSESTATE2 mouse{};
  InputDevice* keyboard = state_.KeyboardDevice.get();
  InputDevice* mouse_device = state_.MouseDevice.get();
  const bool keys_read = keyboard != nullptr && GetKeyboardState(*keyboard, keys).Succeeded();
  const bool mouse_read = mouse_device != nullptr && GetMouseState(*mouse_device, mouse).Succeeded();
  if (!keys_read) {
    if (keyboard != nullptr) AcquireWhileInputLost(*keyboard);
  } else if (!mouse_read) {
    if (mouse_device != nullptr) AcquireWhileInputLost(*mouse_device);
  }
  // A failed read leaves its buffer cleared: it yields nothing held.

  if (!windows_.PromptShowing()) {
    windows_.SetPromptText(kKeyPrompt);
    windows_.ShowPromptModal();
    if (shutting_down_ || store_failed_) return;
  }

  for (int code = 0; code < static_cast<int>(kKeyboardStateSize); ++code) {
    if (keys[code] & kPressedBit) {
      char text[8];
      std::snprintf(text, sizeof text, "0x%02x", code);
      BindKeyOrMouseButton(kKeyBinding, text);
      break;  // the lowest held key is the one bound
    }
  }
  // Each held mouse button binds itself, after any key: the highest wins.
  for (int button = 0; button < 5; ++button) {
    if (mouse.rgbButtons[button] & kPressedBit) {
      BindKeyOrMouseButton(kMouseBinding, std::to_string(button).c_str());
    }
  }
}

void Capture::BindKeyOrMouseButton(const BindingKind& kind, const char* text) {
  controls_.SetTimerEnabled(WindowTimer::SetTimer2, false);
  windows_.SetKeyLabel(std::string(kind.label_prefix) + text);
  state_.*kind.code_text = text;
  state_.TargetDevice = kind.device;
  ApplyBinding(state_.TargetDevice, state_.*kind.code_text, state_.Output, errors_);
  try {
    store_("Default device", kind.device);
    store_(kind.setting, text);
  } catch (...) {
    store_failed_ = true;
    windows_.ClosePrompt();
    throw;
  }
  windows_.ClosePrompt();
}

void Capture::FormKeyDown(int virtual_key) {
  if (virtual_key != kEscapeKey) return;
  if (controls_.IsTimerEnabled(WindowTimer::SetTimer1)) {
    controls_.SetTimerEnabled(WindowTimer::SetTimer1, false);
    if (windows_.Label4Caption() == "1") controls_.SetTimerEnabled(WindowTimer::Timer1, true);
  }
  if (controls_.IsTimerEnabled(WindowTimer::SetTimer2)) controls_.SetTimerEnabled(WindowTimer::SetTimer2, false);
  windows_.ClosePrompt();
}

}  // namespace pivrel::relay
