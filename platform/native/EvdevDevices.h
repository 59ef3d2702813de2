// The device objects behind the evdev root (internal to the native layer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceLayer.h"
#include "platform/native/EvdevNode.h"
#include "platform/native/EvdevWindowInput.h"

namespace pivrel::platform::native {

// Device types reported by GetCapabilities (low byte of dwDevType).
constexpr std::uint32_t kDevTypeMouse = 0x12;
constexpr std::uint32_t kDevTypeKeyboard = 0x13;
constexpr std::uint32_t kDevTypeJoystick = 0x14;
constexpr std::uint32_t kDevTypeGamepad = 0x15;
// dwFlags: the device is attached.
constexpr std::uint32_t kCapsAttached = 0x1;

// DI_OK for DISCL_NONEXCLUSIVE | DISCL_BACKGROUND (other bits ignored);
// DIERR_INVALIDPARAM for exclusive access (nodes are never grabbed), for
// foreground-only reading (it would need the focus, which the layer does not
// follow) and for contradictory or missing flags.
DiResult CheckCooperativeLevel(std::uint32_t flags);

// A game controller on one event node.
class EvdevController final : public InputDevice {
 public:
  // Opens the node at `path`; DIERR_DEVICENOTREG when it is no controller.
  static DiResult Create(const std::string& path, std::unique_ptr<InputDevice>& device);
  ~EvdevController() override = default;

  std::string_view Name() const override { return path_; }
  DiResult SetDataFormat(DataFormat format) override;
  DiResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override;
  DiResult GetCapabilities(DIDEVCAPS& caps) override;
  DiResult Poll() override;
  DiResult Acquire() override;
  DiResult GetDeviceState(std::span<std::byte> buffer) override;
  DiResult Unacquire() override;

  // What tells this controller from another one that later gets its node.
  struct Identity {
    std::string name, phys, uniq;
    int bustype = 0, vendor = 0, product = 0, version = 0;
    std::vector<std::uint16_t> buttons;  // in joystick order
    friend bool operator==(const Identity&, const Identity&) = default;
  };

 private:
  EvdevController(std::string path, EvdevNode node);
  // Reads every pending event into the libevdev state.
  DiResult Drain();
  // Opens the node again; it must still be the same controller.
  DiResult Reopen();
  // Closes the node after a failed read: gone for good on ENODEV, else lost.
  DiResult Lose(const char* call, int errnum);

  std::string path_;
  EvdevNode node_;  // empty after Unacquire, a lost read or an unplug
  Identity identity_;
  std::uint32_t axes_ = 0;
  std::uint32_t povs_ = 0;
  bool gamepad_ = false;
  bool format_set_ = false;
  bool acquired_ = false;
  bool unplugged_ = false;
};

enum class SystemDeviceKind { Keyboard, Mouse };

// The system keyboard or mouse: every readable node of that kind, OR-ed with
// the program's own windows' input.
class EvdevSystemDevice final : public InputDevice {
 public:
  EvdevSystemDevice(SystemDeviceKind kind, std::string input_dir, std::shared_ptr<WindowInputState> window_input,
                    std::vector<std::string> own_device_names);

  std::string_view Name() const override;
  DiResult SetDataFormat(DataFormat format) override;
  DiResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override;
  DiResult GetCapabilities(DIDEVCAPS& caps) override;
  DiResult Poll() override;
  DiResult Acquire() override;
  DiResult GetDeviceState(std::span<std::byte> buffer) override;
  DiResult Unacquire() override;

 private:
  void OpenNodes();

  SystemDeviceKind kind_;
  std::string input_dir_;
  std::shared_ptr<WindowInputState> window_input_;
  std::vector<std::string> own_device_names_;
  std::vector<UniqueFd> nodes_;  // open only while acquired
  bool format_set_ = false;
  bool acquired_ = false;
};

}  // namespace pivrel::platform::native
