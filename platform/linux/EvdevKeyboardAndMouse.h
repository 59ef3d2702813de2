// The system keyboard and mouse: every readable keyboard and mouse event
// node together, their held keys and buttons OR-ed, and OR-ed with what the
// program's own windows receive. Only the keys held at the moment of a read
// are asked for, never a stream of keystrokes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ports/InputDevices.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/WindowInputState.h"

namespace pivrel::platform::gnu_linux {

class EvdevKeyboardAndMouse final : public core::KeyboardAndMouse {
 public:
  // `window_input` may be null (then only event nodes are read). Nodes whose
  // device name is one of `own_device_names` are never read: the program's
  // own output device, whose keys are the ones the relay itself sends.
  EvdevKeyboardAndMouse(std::string input_dir, std::shared_ptr<const WindowInputState> window_input,
                        std::vector<std::string> own_device_names);

  // Keys by keyboard code from the keyboard nodes (nodes with a key that has
  // a keyboard code), mouse buttons 0..4 from the mouse nodes (nodes with
  // one of the five buttons); game controllers are neither. The nodes are
  // opened at the first read, with every event masked so that the kernel
  // queues nothing for this reader, and stay open; while the directory
  // cannot be listed, each read tries again. A node that stops answering
  // (unplugged) stops contributing.
  core::HeldInput Read() override;

 private:
  struct Node {
    UniqueFd fd;
    bool keyboard = false;
    bool mouse = false;
  };
  void OpenNodes();

  std::string input_dir_;
  std::shared_ptr<const WindowInputState> window_input_;
  std::vector<std::string> own_device_names_;
  std::vector<Node> nodes_;
  bool nodes_opened_ = false;
};

}  // namespace pivrel::platform::gnu_linux
