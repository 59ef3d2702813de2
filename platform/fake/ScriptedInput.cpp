#include "platform/fake/ScriptedInput.h"

#include <algorithm>
#include <cstring>

namespace pivrel::platform::fake {

namespace {

std::size_t StateSize(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Joystick: return sizeof(DIJOYSTATE2);
    case DeviceKind::Keyboard: return kKeyboardStateSize;
    case DeviceKind::Mouse: return sizeof(DIMOUSESTATE2);
  }
  return 0;
}

DataFormat FormatOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Joystick: return DataFormat::Joystick2;
    case DeviceKind::Keyboard: return DataFormat::Keyboard;
    case DeviceKind::Mouse: return DataFormat::Mouse2;
  }
  return DataFormat::Joystick2;
}

}  // namespace

void DeviceScript::Hold(std::initializer_list<int> indices) {
  ReleaseAll();
  for (int i : indices) {
    switch (kind) {
      case DeviceKind::Joystick: buttons.at(static_cast<std::size_t>(i)) = kPressedBit; break;
      case DeviceKind::Keyboard: keys.at(static_cast<std::size_t>(i)) = kPressedBit; break;
      case DeviceKind::Mouse: mouse_buttons.at(static_cast<std::size_t>(i)) = kPressedBit; break;
    }
  }
}

void DeviceScript::ReleaseAll() {
  buttons.fill(0);
  keys.fill(0);
  mouse_buttons.fill(0);
}

ScriptedDevice::ScriptedDevice(std::shared_ptr<DeviceScript> script, std::shared_ptr<CallJournal> journal)
    : script_(std::move(script)), journal_(std::move(journal)) {}

ScriptedDevice::~ScriptedDevice() {
  Record("Release");
  script_->released = true;
  script_->acquired = false;
}

void ScriptedDevice::Record(const char* op) {
  if (journal_) journal_->Record(script_->name + "." + op);
}

bool ScriptedDevice::TakeQueued(DeviceOp op, HResult& result) {
  auto it = script_->queued.find(op);
  if (it == script_->queued.end() || it->second.empty()) return false;
  result = it->second.front();
  it->second.pop_front();
  return true;
}

DiResult ScriptedDevice::SetDataFormat(DataFormat format) {
  Record("SetDataFormat");
  HResult r;
  if (TakeQueued(DeviceOp::SetDataFormat, r)) return r;
  if (script_->unplugged) return DIERR_UNPLUGGED;
  return format == FormatOf(script_->kind) ? DI_OK : DIERR_INVALIDPARAM;
}

DiResult ScriptedDevice::SetCooperativeLevel(WindowHandle, std::uint32_t flags) {
  Record("SetCooperativeLevel");
  HResult r;
  if (TakeQueued(DeviceOp::SetCooperativeLevel, r)) return r;
  if (script_->unplugged) return DIERR_UNPLUGGED;
  return (flags & DISCL_EXCLUSIVE) ? DIERR_INVALIDPARAM : DI_OK;
}

DiResult ScriptedDevice::GetCapabilities(DIDEVCAPS& caps) {
  Record("GetCapabilities");
  HResult r;
  if (TakeQueued(DeviceOp::GetCapabilities, r)) return r;
  if (caps.dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  caps.dwButtons = script_->kind == DeviceKind::Mouse      ? 5
                   : script_->kind == DeviceKind::Keyboard ? 256
                                                           : script_->button_count;
  return DI_OK;
}

DiResult ScriptedDevice::Poll() {
  Record("Poll");
  HResult r;
  if (TakeQueued(DeviceOp::Poll, r)) return r;
  if (script_->unplugged) return DIERR_UNPLUGGED;
  return script_->acquired ? DI_OK : DIERR_NOTACQUIRED;
}

DiResult ScriptedDevice::Acquire() {
  Record("Acquire");
  HResult r;
  if (TakeQueued(DeviceOp::Acquire, r)) {
    if (r >= 0) script_->acquired = true;
    return r;
  }
  if (script_->unplugged) return DIERR_UNPLUGGED;
  if (script_->acquired) return DI_NOEFFECT;
  script_->acquired = true;
  return DI_OK;
}

DiResult ScriptedDevice::GetDeviceState(std::span<std::byte> buffer) {
  Record("GetDeviceState");
  HResult r = DI_OK;
  if (!TakeQueued(DeviceOp::GetDeviceState, r)) {
    if (script_->unplugged) return DIERR_UNPLUGGED;
    if (!script_->acquired) return DIERR_NOTACQUIRED;
  }
  if (r < 0) return r;
  if (buffer.size() != StateSize(script_->kind)) return DIERR_INVALIDPARAM;
  std::memset(buffer.data(), 0, buffer.size());
  switch (script_->kind) {
    case DeviceKind::Joystick:
      std::memcpy(buffer.data() + offsetof(DIJOYSTATE2, rgbButtons), script_->buttons.data(), 128);
      break;
    case DeviceKind::Keyboard: std::memcpy(buffer.data(), script_->keys.data(), kKeyboardStateSize); break;
    case DeviceKind::Mouse:
      std::memcpy(buffer.data() + offsetof(DIMOUSESTATE2, rgbButtons), script_->mouse_buttons.data(), 8);
      break;
  }
  return r;
}

DiResult ScriptedDevice::Unacquire() {
  Record("Unacquire");
  HResult r;
  if (TakeQueued(DeviceOp::Unacquire, r)) {
    if (r >= 0) script_->acquired = false;
    return r;
  }
  if (!script_->acquired) return DI_NOEFFECT;
  script_->acquired = false;
  return DI_OK;
}

namespace {

class ScriptedRoot final : public InputRoot {
 public:
  explicit ScriptedRoot(ScriptedInputSystem& system) : system_(system) {}

  DiResult EnumDevices(std::uint32_t device_class, const EnumCallback& callback, std::uint32_t) override {
    Record("EnumDevices");
    if (system_.enum_result < 0 && !system_.enum_reports_before_failing) return system_.enum_result;
    if (device_class == DI8DEVCLASS_GAMECTRL) {
      for (const auto& controller : system_.controllers) {
        if (controller.script->unplugged) continue;
        DeviceInstance instance{DeviceGuid{controller.script->name}, controller.script->name};
        if (callback(instance) == EnumAction::Stop) break;
      }
    }
    return system_.enum_result;
  }

  DiResult CreateDevice(const DeviceGuid& guid, std::unique_ptr<InputDevice>& device) override {
    Record("CreateDevice " + guid.value);
    std::shared_ptr<DeviceScript> script;
    HResult result = DIERR_DEVICENOTREG;
    if (guid == GUID_SysKeyboard) {
      script = system_.keyboard;
      result = system_.create_keyboard_result;
    } else if (guid == GUID_SysMouse) {
      script = system_.mouse;
      result = system_.create_mouse_result;
    } else {
      auto it = std::find_if(system_.controllers.begin(), system_.controllers.end(),
                             [&](const ScriptedController& c) { return c.script->name == guid.value; });
      if (it != system_.controllers.end()) {
        script = it->script;
        result = it->create_result;
      }
    }
    if (result < 0) return result;
    script->released = false;
    device = std::make_unique<ScriptedDevice>(script, system_.journal);
    return result;
  }

 private:
  void Record(std::string entry) {
    if (system_.journal) system_.journal->Record(std::move(entry));
  }
  ScriptedInputSystem& system_;
};

}  // namespace

ScriptedInputSystem::ScriptedInputSystem()
    : keyboard(std::make_shared<DeviceScript>(DeviceKind::Keyboard, "keyboard")),
      mouse(std::make_shared<DeviceScript>(DeviceKind::Mouse, "mouse")),
      journal(std::make_shared<CallJournal>()) {}

std::shared_ptr<DeviceScript> ScriptedInputSystem::AddController(std::string name, std::uint32_t buttons,
                                                                 HResult create_result) {
  auto script = std::make_shared<DeviceScript>(DeviceKind::Joystick, std::move(name), buttons);
  controllers.push_back({script, create_result});
  return script;
}

InputRootFactory ScriptedInputSystem::Factory() {
  return [this](std::unique_ptr<InputRoot>& root) -> DiResult {
    if (journal) journal->Record("DirectInput8Create");
    if (create_root_result < 0) return create_root_result;
    root = std::make_unique<ScriptedRoot>(*this);
    return create_root_result;
  };
}

}  // namespace pivrel::platform::fake
