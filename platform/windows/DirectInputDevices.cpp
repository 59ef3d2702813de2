#include "platform/windows/DirectInputDevices.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/windows/WideText.h"

namespace pivrel::platform::windows {

namespace {

constexpr std::uint8_t kHeld = 0x80;
// Acquire may answer "input lost" a few times while the system hands the
// device over; never loop on it without end.
constexpr int kAcquireAttempts = 8;
constexpr DWORD kSharedInBackground = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;

// Every attached controller's instance, in the enumeration's order.
BOOL CALLBACK OnControllerFound(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
  static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
  return DIENUM_CONTINUE;
}

std::string GuidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

// The ANSI text DirectInput gives, as UTF-8.
std::string FromAnsi(const char* text) {
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (wide_length <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), wide_length);
  wide.resize(static_cast<std::size_t>(wide_length - 1));
  return Narrow(wide);
}

}  // namespace

HRESULT AcquireDevice(IDirectInputDevice8A& device) {
  HRESULT result = device.Acquire();
  for (int attempt = 1; result == DIERR_INPUTLOST && attempt < kAcquireAttempts; ++attempt) result = device.Acquire();
  return result;
}

core::ControllerIdentity IdentityOf(const DIDEVICEINSTANCEA& instance) {
  core::ControllerIdentity identity;
  // A HID product GUID carries the vendor id in its low word, the product id above.
  identity.vendor = LOWORD(instance.guidProduct.Data1);
  identity.product = HIWORD(instance.guidProduct.Data1);
  identity.name = FromAnsi(instance.tszProductName);
  identity.unique_id = GuidText(instance.guidInstance);
  return identity;
}

DirectInputController::~DirectInputController() {
  if (device_) device_->Unacquire();
  *alive_ = false;
}

bool DirectInputController::Present() {
  if (gone_) return false;
  DIDEVCAPS capabilities{};
  capabilities.dwSize = sizeof capabilities;
  if (SUCCEEDED(device_->GetCapabilities(&capabilities)) && (capabilities.dwFlags & DIDC_ATTACHED) == 0) gone_ = true;
  return !gone_;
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

std::vector<DirectInputDevices::Opened> DirectInputDevices::OpenNewControllers(bool* listed) {
  std::vector<Opened> opened;
  if (stand_in_) {
    if (taken_.empty()) {
      auto alive = std::make_shared<bool>(true);
      taken_.emplace("stand-in", alive);
      if (StandInController stand_in = stand_in_(); stand_in.controller) {
        opened.push_back({std::move(stand_in.controller), true, true});
      }
    }
    return opened;
  }
  std::vector<DIDEVICEINSTANCEA> instances;
  const bool enumerated =
      SUCCEEDED(root_->EnumDevices(DI8DEVCLASS_GAMECTRL, OnControllerFound, &instances, DIEDFL_ATTACHEDONLY));
  if (listed != nullptr) *listed = enumerated;
  for (const DIDEVICEINSTANCEA& instance : instances) {
    const std::string key = GuidText(instance.guidInstance);
    if (const auto taken = taken_.find(key); taken != taken_.end() && !taken->second.expired()) continue;
    DirectInputDevice device;
    // One that cannot be created is passed over; nothing is said about it.
    if (FAILED(root_->CreateDevice(instance.guidInstance, device.Receive(), nullptr))) continue;
    Opened entry;
    entry.format_set = SUCCEEDED(device->SetDataFormat(&c_dfDIJoystick2));
    entry.shared = SUCCEEDED(device->SetCooperativeLevel(window_, kSharedInBackground));
    DIDEVCAPS capabilities{};
    capabilities.dwSize = sizeof capabilities;
    std::optional<int> buttons;
    if (SUCCEEDED(device->GetCapabilities(&capabilities))) buttons = static_cast<int>(capabilities.dwButtons);
    auto alive = std::make_shared<bool>(true);
    taken_[key] = alive;
    entry.controller =
        std::make_unique<DirectInputController>(std::move(device), IdentityOf(instance), buttons, std::move(alive));
    opened.push_back(std::move(entry));
  }
  return opened;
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

  std::vector<Opened> controllers = OpenNewControllers(&setup.controllers_listed);
  DirectInputDevice keyboard;
  DirectInputDevice mouse;
  setup.keyboard_opened = SUCCEEDED(root_->CreateDevice(GUID_SysKeyboard, keyboard.Receive(), nullptr));
  if (!setup.keyboard_opened) keyboard.Reset();
  setup.mouse_opened = SUCCEEDED(root_->CreateDevice(GUID_SysMouse, mouse.Receive(), nullptr));
  if (!setup.mouse_opened) mouse.Reset();

  // The start-up log tells the steps of the first controller, and of the
  // keyboard and mouse only when there is one; they are set up all the same,
  // for a controller plugged in later.
  if (!controllers.empty()) {
    setup.controller_format_set = controllers.front().format_set;
    setup.controller_shared = controllers.front().shared;
  }
  {
    if (keyboard) setup.keyboard_format_set = SUCCEEDED(keyboard->SetDataFormat(&c_dfDIKeyboard));
    if (mouse) setup.mouse_format_set = SUCCEEDED(mouse->SetDataFormat(&c_dfDIMouse2));
    if (keyboard) setup.keyboard_shared = SUCCEEDED(keyboard->SetCooperativeLevel(window_, kSharedInBackground));
    if (mouse) setup.mouse_shared = SUCCEEDED(mouse->SetCooperativeLevel(window_, kSharedInBackground));
  }
  for (Opened& opened : controllers) started.controllers.push_back(std::move(opened.controller));
  if (keyboard || mouse) {
    started.keyboard_and_mouse = std::make_unique<DirectInputKeyboardAndMouse>(std::move(keyboard), std::move(mouse));
  }
  return started;
}

std::vector<std::unique_ptr<core::Controller>> DirectInputDevices::TakeArrivedControllers() {
  std::vector<std::unique_ptr<core::Controller>> arrived;
  if (!root_) return arrived;
  for (Opened& opened : OpenNewControllers(nullptr)) arrived.push_back(std::move(opened.controller));
  return arrived;
}

}  // namespace pivrel::platform::windows
