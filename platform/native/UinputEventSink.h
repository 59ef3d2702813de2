// The event sink over uinput: one virtual keyboard-and-mouse device that the
// kernel feeds to the desktop like any other input device, so it reaches
// X11 and Wayland applications alike.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native/OutputChoice.h"
#include "platform/native/UniqueFd.h"

struct libevdev;
struct libevdev_uinput;

namespace pivrel::platform::native {

class UinputEventSink final : public OutputSink {
 public:
  static constexpr std::string_view kDeviceName = "Pivrel virtual input";

  // Opens `uinput_path` for writing and creates the virtual device: every key
  // of the key code map, the five mouse buttons, REL_X, REL_Y and REL_WHEEL.
  // Returns null on failure, with `failure` naming the call and its errno.
  // The device lives until the sink is destroyed; desktops take a moment to
  // adopt it, so create it at start-up rather than at the first press.
  static std::unique_ptr<UinputEventSink> Create(const std::string& uinput_path, OutputFailure& failure);

  ~UinputEventSink() override;
  UinputEventSink(const UinputEventSink&) = delete;
  UinputEventSink& operator=(const UinputEventSink&) = delete;

  // Each sends its EV_KEY report(s), each followed by SYN_REPORT. Events with
  // no Linux key or button send nothing. Never blocks.
  void KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) override;
  void MouseEvent(std::uint32_t flags, std::uint32_t data) override;

  OutputMethod Method() const override { return OutputMethod::VirtualDevice; }
  std::optional<std::string> TakeFailureLine() override;

  // "/dev/input/eventN" of the device as the kernel reports it; empty when
  // it cannot be found (no sysfs).
  std::string DeviceNode() const;

 private:
  struct EvdevFree {
    void operator()(libevdev* dev) const;
  };
  struct UinputDestroy {
    void operator()(libevdev_uinput* device) const;
  };

  UinputEventSink(std::string path, UniqueFd fd, std::unique_ptr<libevdev, EvdevFree> description,
                  std::unique_ptr<libevdev_uinput, UinputDestroy> device);

  void Send(std::uint16_t code, std::int32_t value);
  void RecordFailure(int error_number);

  std::string path_;
  // Declared in this order so that the device is destroyed before its
  // description is freed and the descriptor closed.
  UniqueFd fd_;
  std::unique_ptr<libevdev, EvdevFree> description_;
  std::unique_ptr<libevdev_uinput, UinputDestroy> device_;

  std::optional<OutputFailure> first_failure_;
  bool failure_taken_ = false;
};

}  // namespace pivrel::platform::native
