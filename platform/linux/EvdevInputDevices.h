// The input side of the Linux platform over event nodes (libevdev):
// the first game controller, and the system keyboard and mouse.
//
// Controllers are the event nodes that udev would call joysticks, judged
// from each node's own capability bits (there may be no udev database);
// the first one in ascending node order that can be opened is used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ports/InputDevices.h"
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
};

class EvdevInputDevices final : public core::InputDevices {
 public:
  explicit EvdevInputDevices(EvdevInputOptions options) : options_(std::move(options)) {}

  // The setup says:
  // - input_system_ready: the input directory could be opened;
  // - controllers_listed: its entries could be read to the end;
  // - the keyboard and mouse always open (they may read only the windows'
  //   input), and nothing needs a data format or is ever taken from other
  //   programs, so those steps always succeed;
  // - controller_buttons: the controller's button count.
  // The controller is an EvdevController; the keyboard and mouse one
  // EvdevKeyboardAndMouse.
  core::StartedDevices Start() override;

 private:
  EvdevInputOptions options_;
};

}  // namespace pivrel::platform::gnu_linux
