#include "platform/linux/UinputOutput.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <utility>

#include "platform/linux/KeyCodes.h"

namespace pivrel::platform::gnu_linux {

void UinputOutput::EvdevFree::operator()(libevdev* dev) const { libevdev_free(dev); }
void UinputOutput::UinputDestroy::operator()(libevdev_uinput* device) const { libevdev_uinput_destroy(device); }

std::unique_ptr<UinputOutput> UinputOutput::Create(const std::string& uinput_path, ProblemSink on_problem,
                                                   SystemFailure& failure) {
  // Write-only is all uinput needs; non-blocking so that a write can never
  // hold up the user interface.
  UniqueFd fd(::open(uinput_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    failure = SystemFailure{uinput_path, "open", errno, {}};
    return nullptr;
  }

  std::unique_ptr<libevdev, EvdevFree> description(libevdev_new());
  if (!description) {
    failure = SystemFailure{uinput_path, "libevdev_new", ENOMEM, {}};
    return nullptr;
  }
  libevdev_set_name(description.get(), std::string(kVirtualDeviceName).c_str());
  libevdev_set_id_bustype(description.get(), BUS_VIRTUAL);
  libevdev_set_id_version(description.get(), 1);

  int rc = 0;
  auto enable = [&](unsigned type, unsigned code) {
    if (rc == 0) rc = libevdev_enable_event_code(description.get(), type, code, nullptr);
  };
  // Every key the map knows, not only the ones a binding can send: the
  // device then looks like a full keyboard to the desktop.
  for (const KeyCodePair& pair : KeyCodePairs()) enable(EV_KEY, pair.linux_key);
  for (const std::uint16_t button : kMouseButtonCodes) enable(EV_KEY, button);
  // With relative axes the desktop also takes the device for a mouse, so the
  // button presses are delivered as pointer buttons.
  for (const unsigned axis : {REL_X, REL_Y, REL_WHEEL}) enable(EV_REL, axis);
  if (rc != 0) {
    failure = SystemFailure{uinput_path, "libevdev_enable_event_code", 0, "an event code was refused"};
    return nullptr;
  }

  libevdev_uinput* raw_device = nullptr;
  rc = libevdev_uinput_create_from_device(description.get(), fd.get(), &raw_device);
  if (rc != 0) {
    failure = SystemFailure{uinput_path, "libevdev_uinput_create_from_device", -rc, {}};
    return nullptr;
  }
  std::unique_ptr<libevdev_uinput, UinputDestroy> device(raw_device);

  return std::unique_ptr<UinputOutput>(new UinputOutput(uinput_path, std::move(on_problem), std::move(fd),
                                                        std::move(description), std::move(device)));
}

UinputOutput::UinputOutput(std::string path, ProblemSink on_problem, UniqueFd fd,
                           std::unique_ptr<libevdev, EvdevFree> description,
                           std::unique_ptr<libevdev_uinput, UinputDestroy> device)
    : path_(std::move(path)),
      on_problem_(std::move(on_problem)),
      fd_(std::move(fd)),
      description_(std::move(description)),
      device_(std::move(device)) {}

UinputOutput::~UinputOutput() = default;

void UinputOutput::Press(const core::OutputTarget& target) { Send(target, 1); }
void UinputOutput::Release(const core::OutputTarget& target) { Send(target, 0); }

void UinputOutput::Send(const core::OutputTarget& target, std::int32_t value) {
  const auto code = LinuxCodeFor(target);
  if (!code) return;
  // A report ends with SYN_REPORT, as a real device's does; without it the
  // reader would hold the event back.
  int rc = libevdev_uinput_write_event(device_.get(), EV_KEY, *code, value);
  if (rc == 0) rc = libevdev_uinput_write_event(device_.get(), EV_SYN, SYN_REPORT, 0);
  // Once: a broken device would otherwise be told of on every press.
  if (rc == 0 || failure_reported_) return;
  failure_reported_ = true;
  if (on_problem_) on_problem_(OutputFailed{OutputMethod::VirtualDevice, SystemFailure{path_, "write", -rc, {}}});
}

std::string UinputOutput::DeviceNode() const {
  const char* node = libevdev_uinput_get_devnode(device_.get());
  return node ? node : "";
}

}  // namespace pivrel::platform::gnu_linux
