#include "platform/linux/EvdevInputDevices.h"

#include <algorithm>
#include <cerrno>

#include "platform/linux/EvdevClassify.h"
#include "platform/linux/EvdevKeyboardAndMouse.h"
#include "platform/linux/EvdevNode.h"

namespace pivrel::platform::gnu_linux {

namespace {

// Errors a node that is still being set up answers: its permissions are
// not there yet, or its device is not ready.
bool MayOpenSoon(int errnum) {
  return errnum == EACCES || errnum == EPERM || errnum == ENXIO || errnum == ENODEV || errnum == ENOENT;
}

}  // namespace

EvdevInputDevices::EvdevInputDevices(EvdevInputOptions options) : options_(std::move(options)) {}

EvdevInputDevices::~EvdevInputDevices() = default;

core::StartedDevices EvdevInputDevices::Start() {
  SystemFailure failure;
  watch_ = InputNodeWatch::Create({options_.input_dir, options_.udev_control}, failure);
  if (!watch_) watch_failure_ = failure;

  core::StartedDevices started;
  const EventNodeListing listing = ListEventNodes(options_.input_dir);
  started.setup.input_system_ready = !listing.failure || listing.failure->call != "opendir";
  started.setup.controllers_listed = !listing.failure.has_value();
  // What cannot be opened at start is not waited for.
  started.controllers = OpenControllers(listing.paths, std::chrono::steady_clock::time_point::min());
  started.keyboard_and_mouse =
      std::make_unique<EvdevKeyboardAndMouse>(options_.input_dir, options_.window_input, options_.own_device_names);
  return started;
}

std::vector<std::unique_ptr<core::Controller>> EvdevInputDevices::TakeArrivedControllers() {
  const auto now = std::chrono::steady_clock::now();
  const EventNodeListing listing = ListEventNodes(options_.input_dir);
  // A node that went and came back is new again.
  std::erase_if(unopened_, [&](const auto& entry) {
    return std::find(listing.paths.begin(), listing.paths.end(), entry.first) == listing.paths.end();
  });
  auto arrived = OpenControllers(listing.paths, now);
  const bool waiting = std::any_of(unopened_.begin(), unopened_.end(), [&](const auto& entry) {
    return entry.second != std::chrono::steady_clock::time_point::min() && now - entry.second < options_.retry_window;
  });
  if (waiting && watch_) watch_->RetryAfter(options_.retry_delay);
  return arrived;
}

std::vector<std::unique_ptr<core::Controller>> EvdevInputDevices::OpenControllers(
    const std::vector<std::string>& paths, std::chrono::steady_clock::time_point first_seen) {
  std::vector<std::unique_ptr<core::Controller>> controllers;
  const auto& own = options_.own_device_names;
  for (const std::string& path : paths) {
    if (claimed_->contains(path)) continue;
    EvdevNode node;
    if (const std::optional<SystemFailure> failed = EvdevNode::Open(path, node)) {
      if (MayOpenSoon(failed->error_number)) unopened_.try_emplace(path, first_seen);
      continue;
    }
    unopened_.erase(path);
    if (!IsGameController(node.Capabilities())) continue;
    if (std::find(own.begin(), own.end(), node.DeviceName()) != own.end()) continue;
    controllers.push_back(std::make_unique<EvdevController>(path, std::move(node), claimed_));
  }
  return controllers;
}

}  // namespace pivrel::platform::gnu_linux
