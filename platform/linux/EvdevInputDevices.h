// The input side of the Linux platform over event nodes (libevdev): the game
// controllers, and the system keyboard and mouse.
//
// Controllers are the event nodes that udev would call joysticks, judged
// from each node's own capability bits (there may be no udev database), in
// ascending node order. Nodes that come later are announced by the watch
// (InputNodeWatch); the front end waits on its descriptor and then asks
// the core to look (which calls TakeArrivedControllers).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/InputDevices.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/InputNodeWatch.h"
#include "platform/linux/UinputOutput.h"
#include "platform/linux/WindowInputState.h"

namespace pivrel::platform::gnu_linux {

struct EvdevInputOptions {
  // Where the event nodes are.
  std::string input_dir = "/dev/input";
  // Keys and mouse buttons of the program's own windows; may be null (then
  // only event nodes are read).
  std::shared_ptr<const WindowInputState> window_input;
  // Devices never read as input, by device name.
  std::vector<std::string> own_device_names = {std::string(kVirtualDeviceName)};
  // Present while udev runs (then its monitor announces the nodes).
  std::string udev_control = "/run/udev/control";
  // A node that appeared but could not be opened yet (its permissions come a
  // moment after it) is tried again after `retry_delay`, for `retry_window`
  // from when it was first seen.
  std::chrono::milliseconds retry_delay{100};
  std::chrono::milliseconds retry_window{1000};
};

class EvdevInputDevices final : public core::InputDevices {
 public:
  explicit EvdevInputDevices(EvdevInputOptions options);
  ~EvdevInputDevices() override;

  // Sets the watch up first, so that nothing that appears while the nodes
  // are looked through is missed. The setup says:
  // - input_system_ready: the input directory could be opened;
  // - controllers_listed: its entries could be read to the end;
  // - the keyboard and mouse always open (they may read only the windows'
  //   input), and nothing needs a data format or is ever taken from other
  //   programs, so those steps always succeed.
  // The controllers are EvdevControllers; the keyboard and mouse one
  // EvdevKeyboardAndMouse.
  core::StartedDevices Start() override;

  // Opens the controllers on nodes that no open controller of this object
  // holds (EvdevControllers). A node that appeared lately but cannot be
  // opened yet arms the watch's retry.
  std::vector<std::unique_ptr<core::Controller>> TakeArrivedControllers() override;

  // What announces new nodes; null before Start or when it could not be set
  // up (WatchFailure says why). Owned by this object.
  InputNodeWatch* Watch() const { return watch_.get(); }
  const std::optional<SystemFailure>& WatchFailure() const { return watch_failure_; }

 private:
  // Opens every unclaimed controller node of `paths`. Nodes that cannot be
  // opened are remembered from `first_seen` on.
  std::vector<std::unique_ptr<core::Controller>> OpenControllers(const std::vector<std::string>& paths,
                                                                 std::chrono::steady_clock::time_point first_seen);

  EvdevInputOptions options_;
  std::shared_ptr<ClaimedNodes> claimed_ = std::make_shared<ClaimedNodes>();
  std::unique_ptr<InputNodeWatch> watch_;
  std::optional<SystemFailure> watch_failure_;
  // Nodes that could not be opened, with when each was first seen so.
  std::map<std::string, std::chrono::steady_clock::time_point> unopened_;
};

}  // namespace pivrel::platform::gnu_linux
