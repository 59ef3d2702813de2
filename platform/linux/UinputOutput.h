// Output through uinput: one virtual keyboard-and-mouse device that the
// kernel feeds to the desktop like any other input device, so it reaches
// X11 and Wayland applications alike.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/Output.h"
#include "platform/linux/Problems.h"
#include "platform/linux/UniqueFd.h"

struct libevdev;
struct libevdev_uinput;

namespace pivrel::platform::gnu_linux {

// The name of the virtual device; input never reads a device of that name.
inline constexpr std::string_view kVirtualDeviceName = "Pivrel virtual input";

class UinputOutput final : public core::Output {
 public:
  // Opens `uinput_path` for writing and creates the device named
  // kVirtualDeviceName: every key of the key code map, the five mouse
  // buttons, REL_X, REL_Y and REL_WHEEL. Returns null on failure, with
  // `failure` naming the call and its errno. The device lives until the
  // output is destroyed; desktops take a moment to adopt it, so create it at
  // start-up rather than at the first press. The first write that fails
  // later goes to `on_problem` as OutputFailed, once.
  static std::unique_ptr<UinputOutput> Create(const std::string& uinput_path, ProblemSink on_problem,
                                              SystemFailure& failure);

  ~UinputOutput() override;
  UinputOutput(const UinputOutput&) = delete;
  UinputOutput& operator=(const UinputOutput&) = delete;

  // Each writes one EV_KEY event (1 press, 0 release) followed by
  // SYN_REPORT. A keyboard code without a Linux key sends nothing. Never
  // blocks.
  void Press(const core::OutputTarget& target) override;
  void Release(const core::OutputTarget& target) override;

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

  UinputOutput(std::string path, ProblemSink on_problem, UniqueFd fd, std::unique_ptr<libevdev, EvdevFree> description,
               std::unique_ptr<libevdev_uinput, UinputDestroy> device);

  void Send(const core::OutputTarget& target, std::int32_t value);

  std::string path_;
  ProblemSink on_problem_;
  bool failure_reported_ = false;
  // Declared in this order so that the device is destroyed before its
  // description is freed and the descriptor closed.
  UniqueFd fd_;
  std::unique_ptr<libevdev, EvdevFree> description_;
  std::unique_ptr<libevdev_uinput, UinputDestroy> device_;
};

}  // namespace pivrel::platform::gnu_linux
