#include "platform/linux/EvdevInputDevices.h"

#include <algorithm>

#include "platform/linux/EvdevClassify.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/EvdevKeyboardAndMouse.h"
#include "platform/linux/EvdevNode.h"

namespace pivrel::platform::gnu_linux {

core::StartedDevices EvdevInputDevices::Start() {
  core::StartedDevices started;
  const EventNodeListing listing = ListEventNodes(options_.input_dir);
  started.setup.input_system_ready = !listing.failure || listing.failure->call != "opendir";
  started.setup.controllers_listed = !listing.failure.has_value();

  const auto& own = options_.own_device_names;
  for (const std::string& path : listing.paths) {
    EvdevNode node;
    if (EvdevNode::Open(path, node)) continue;  // cannot be opened: the next one
    if (!IsGameController(node.Capabilities())) continue;
    if (std::find(own.begin(), own.end(), node.DeviceName()) != own.end()) continue;
    auto controller = std::make_unique<EvdevController>(path, std::move(node));
    started.setup.controller_buttons = controller->ButtonCount();
    started.controller = std::move(controller);
    break;
  }

  started.keyboard_and_mouse =
      std::make_unique<EvdevKeyboardAndMouse>(options_.input_dir, options_.window_input, options_.own_device_names);
  return started;
}

}  // namespace pivrel::platform::gnu_linux
