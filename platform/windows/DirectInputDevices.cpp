#include "platform/windows/DirectInputDevices.h"

#include <array>
#include <cstdint>

namespace pivrel::platform::windows {

namespace {

constexpr std::uint8_t kHeld = 0x80;
// Acquire may answer "input lost" a few times while the system hands the
// device over; never loop on it without end.
constexpr int kAcquireAttempts = 8;
constexpr DWORD kSharedInBackground = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;

struct FoundController {
  IDirectInput8A* root;
  DirectInputDevice device;
};

// The first controller in the enumeration's order that can be created.
BOOL CALLBACK OnControllerFound(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
  auto& found = *static_cast<FoundController*>(context);
  if (FAILED(found.root->CreateDevice(instance->guidInstance, found.device.Receive(), nullptr))) {
    found.device.Reset();
    return DIENUM_CONTINUE;
  }
  return DIENUM_STOP;
}

}  // namespace

HRESULT AcquireDevice(IDirectInputDevice8A& device) {
  HRESULT result = device.Acquire();
  for (int attempt = 1; result == DIERR_INPUTLOST && attempt < kAcquireAttempts; ++attempt) result = device.Acquire();
  return result;
}

DirectInputController::~DirectInputController() {
  if (device_) device_->Unacquire();
}

core::ControllerRead DirectInputController::Read() {
  using Status = core::ControllerRead::Status;
  core::ControllerRead read;
  read.gone = gone_;
  if (gone_) {
    read.status = Status::ReadFailed;
    return read;
  }
  if (FAILED(device_->Poll())) {
    if (AcquireDevice(*device_.Get()) == static_cast<HRESULT>(DIERR_UNPLUGGED)) gone_ = read.gone = true;
    read.status = Status::NotReading;
    return read;
  }
  DIJOYSTATE2 state{};
  if (FAILED(device_->GetDeviceState(sizeof state, &state))) {
    read.status = Status::ReadFailed;
    return read;
  }
  for (std::size_t i = 0; i < core::kControllerButtonCount; ++i) read.buttons[i] = (state.rgbButtons[i] & kHeld) != 0;
  return read;
}

DirectInputKeyboardAndMouse::~DirectInputKeyboardAndMouse() {
  if (keyboard_) keyboard_->Unacquire();
  if (mouse_) mouse_->Unacquire();
}

core::HeldInput DirectInputKeyboardAndMouse::Read() {
  std::array<std::uint8_t, 256> keys{};
  DIMOUSESTATE2 mouse{};
  const bool keyboard_read = keyboard_ && SUCCEEDED(keyboard_->GetDeviceState(sizeof keys, keys.data()));
  const bool mouse_read = mouse_ && SUCCEEDED(mouse_->GetDeviceState(sizeof mouse, &mouse));
  // A failed read leaves its buffer cleared: nothing held.
  if (!keyboard_read) keys.fill(0);
  if (!mouse_read) mouse = DIMOUSESTATE2{};
  if (keyboard_ && !keyboard_read) {
    AcquireDevice(*keyboard_.Get());
  } else if (mouse_ && !mouse_read) {
    AcquireDevice(*mouse_.Get());
  }
  core::HeldInput held;
  for (std::size_t code = 0; code < keys.size(); ++code) held.keys[code] = (keys[code] & kHeld) != 0;
  for (std::size_t index = 0; index < core::kMouseButtonCount; ++index) {
    held.mouse_buttons[index] = (mouse.rgbButtons[index] & kHeld) != 0;
  }
  return held;
}

core::StartedDevices DirectInputDevices::Start() {
  core::StartedDevices started;
  core::DeviceSetup& setup = started.setup;
  setup.input_system_ready = SUCCEEDED(DirectInput8Create(instance_, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                                          reinterpret_cast<void**>(root_.Receive()), nullptr));
  if (!setup.input_system_ready) {
    root_.Reset();
    setup.controllers_listed = setup.keyboard_opened = setup.mouse_opened = false;
    return started;
  }

  FoundController found{root_.Get(), {}};
  StandInController stand_in;
  if (stand_in_) {
    stand_in = stand_in_();
  } else {
    setup.controllers_listed =
        SUCCEEDED(root_->EnumDevices(DI8DEVCLASS_GAMECTRL, OnControllerFound, &found, DIEDFL_ATTACHEDONLY));
  }
  DirectInputDevice keyboard;
  DirectInputDevice mouse;
  setup.keyboard_opened = SUCCEEDED(root_->CreateDevice(GUID_SysKeyboard, keyboard.Receive(), nullptr));
  if (!setup.keyboard_opened) keyboard.Reset();
  setup.mouse_opened = SUCCEEDED(root_->CreateDevice(GUID_SysMouse, mouse.Receive(), nullptr));
  if (!setup.mouse_opened) mouse.Reset();

  // Without a controller the keyboard and mouse stay unconfigured, and the
  // commands that would read them are off for the run.
  if (found.device || stand_in.controller) {
    DirectInputDevice& controller = found.device;
    if (controller) setup.controller_format_set = SUCCEEDED(controller->SetDataFormat(&c_dfDIJoystick2));
    if (keyboard) setup.keyboard_format_set = SUCCEEDED(keyboard->SetDataFormat(&c_dfDIKeyboard));
    if (mouse) setup.mouse_format_set = SUCCEEDED(mouse->SetDataFormat(&c_dfDIMouse2));
    if (controller) setup.controller_shared = SUCCEEDED(controller->SetCooperativeLevel(window_, kSharedInBackground));
    if (keyboard) setup.keyboard_shared = SUCCEEDED(keyboard->SetCooperativeLevel(window_, kSharedInBackground));
    if (mouse) setup.mouse_shared = SUCCEEDED(mouse->SetCooperativeLevel(window_, kSharedInBackground));
    if (controller) {
      DIDEVCAPS capabilities{};
      capabilities.dwSize = sizeof capabilities;
      if (SUCCEEDED(controller->GetCapabilities(&capabilities))) {
        setup.controller_buttons = static_cast<int>(capabilities.dwButtons);
      } else {
        setup.controller_buttons.reset();
      }
      started.controller = std::make_unique<DirectInputController>(std::move(controller));
    } else {
      setup.controller_buttons = stand_in.buttons;
      started.controller = std::move(stand_in.controller);
    }
  }
  if (keyboard || mouse) {
    started.keyboard_and_mouse = std::make_unique<DirectInputKeyboardAndMouse>(std::move(keyboard), std::move(mouse));
  }
  return started;
}

}  // namespace pivrel::platform::windows
