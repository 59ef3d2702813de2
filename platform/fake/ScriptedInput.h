// A scripted device layer for tests and the demo: controllers that can or
// cannot be created, results per call, and button, key and mouse states that
// the test sets between ticks.
//
// Each device's script is shared between the device object and the test, so
// the test can still look at a device after the program released it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceLayer.h"

namespace pivrel::platform::fake {

// The calls made on the layer, in order, e.g. "pad1.Poll" or
// "CreateDevice GUID_SysKeyboard". Shared by a root and its devices.
class CallJournal {
 public:
  void Record(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

enum class DeviceKind { Joystick, Keyboard, Mouse };

enum class DeviceOp { SetDataFormat, SetCooperativeLevel, GetCapabilities, Poll, Acquire, GetDeviceState, Unacquire };

// What one scripted device does. Without queued results a device behaves
// like a real one: Poll and GetDeviceState fail with DIERR_NOTACQUIRED until
// Acquire succeeds, and everything answers DIERR_UNPLUGGED once unplugged.
struct DeviceScript {
  DeviceScript(DeviceKind device_kind, std::string device_name, std::uint32_t button_total = 12)
      : kind(device_kind), name(std::move(device_name)), button_count(button_total) {}

  // The next calls of `op` answer these results, one per call, before the
  // natural behaviour resumes. A queued success of Acquire acquires; a queued
  // failure of Acquire or Unacquire changes nothing.
  void Queue(DeviceOp op, std::initializer_list<HResult> results) {
    auto& q = queued[op];
    q.insert(q.end(), results.begin(), results.end());
  }

  // Replaces the held controller buttons, keys or mouse buttons.
  void Hold(std::initializer_list<int> indices);
  void ReleaseAll();

  DeviceKind kind;
  std::string name;
  std::uint32_t button_count;
  std::array<std::uint8_t, 128> buttons{};
  std::array<std::uint8_t, kKeyboardStateSize> keys{};
  std::array<std::uint8_t, 8> mouse_buttons{};
  std::map<DeviceOp, std::deque<HResult>> queued;

  bool acquired = false;
  bool unplugged = false;
  bool released = false;  // the device object was destroyed
};

class ScriptedDevice final : public InputDevice {
 public:
  // `journal` may be null (benchmarks: no allocation per call).
  ScriptedDevice(std::shared_ptr<DeviceScript> script, std::shared_ptr<CallJournal> journal);
  ~ScriptedDevice() override;

  std::string_view Name() const override { return script_->name; }
  DiResult SetDataFormat(DataFormat format) override;
  DiResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override;
  DiResult GetCapabilities(DIDEVCAPS& caps) override;
  DiResult Poll() override;
  DiResult Acquire() override;
  DiResult GetDeviceState(std::span<std::byte> buffer) override;
  DiResult Unacquire() override;

 private:
  bool TakeQueued(DeviceOp op, HResult& result);
  void Record(const char* op);

  std::shared_ptr<DeviceScript> script_;
  std::shared_ptr<CallJournal> journal_;
};

// One controller as the enumeration reports it.
struct ScriptedController {
  std::shared_ptr<DeviceScript> script;
  HResult create_result = DI_OK;  // what CreateDevice answers for it
};

// The whole scripted layer. Configure it, then hand Factory() to the code
// under test; the scripts stay reachable through this object.
class ScriptedInputSystem {
 public:
  ScriptedInputSystem();

  // Adds a controller named `name` (its instance id is the name too).
  std::shared_ptr<DeviceScript> AddController(std::string name, std::uint32_t buttons = 12,
                                              HResult create_result = DI_OK);

  InputRootFactory Factory();

  HResult create_root_result = DI_OK;
  HResult enum_result = DI_OK;
  // Controllers seen by an enumeration that then fails (enum_result < 0).
  bool enum_reports_before_failing = false;
  HResult create_keyboard_result = DI_OK;
  HResult create_mouse_result = DI_OK;
  std::vector<ScriptedController> controllers;
  std::shared_ptr<DeviceScript> keyboard;
  std::shared_ptr<DeviceScript> mouse;
  std::shared_ptr<CallJournal> journal;
};

}  // namespace pivrel::platform::fake
