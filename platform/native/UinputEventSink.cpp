#include "platform/native/UinputEventSink.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <utility>

#include "platform/native/KeyCodeMap.h"
#include "platform/native/UinputReports.h"

namespace pivrel::platform::native {

void UinputEventSink::EvdevFree::operator()(libevdev* dev) const { libevdev_free(dev); }
void UinputEventSink::UinputDestroy::operator()(libevdev_uinput* device) const {
  libevdev_uinput_destroy(device);
}

std::unique_ptr<UinputEventSink> UinputEventSink::Create(const std::string& uinput_path, OutputFailure& failure) {
  // Write-only is all uinput needs; non-blocking so that a write can never
  // hold up the user interface.
  UniqueFd fd(::open(uinput_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    failure = OutputFailure{uinput_path, "open", errno, {}};
    return nullptr;
  }

  std::unique_ptr<libevdev, EvdevFree> description(libevdev_new());
  if (!description) {
    failure = OutputFailure{uinput_path, "libevdev_new", ENOMEM, {}};
    return nullptr;
  }
  libevdev_set_name(description.get(), std::string(kDeviceName).c_str());
  libevdev_set_id_bustype(description.get(), BUS_VIRTUAL);
  libevdev_set_id_version(description.get(), 1);

  int rc = 0;
  auto enable = [&](unsigned type, unsigned code) {
    if (rc == 0) rc = libevdev_enable_event_code(description.get(), type, code, nullptr);
  };
  // Every key the map knows, not only the binding table's: the device then
  // looks like a full keyboard to the desktop.
  for (const KeyCodePair& pair : KeyCodePairs()) enable(EV_KEY, pair.linux_key);
  for (const std::uint16_t button : kMouseButtonCodes) enable(EV_KEY, button);
  // With relative axes the desktop also takes the device for a mouse, so the
  // button presses are delivered as pointer buttons.
  for (const unsigned axis : {REL_X, REL_Y, REL_WHEEL}) enable(EV_REL, axis);
  if (rc != 0) {
    failure = OutputFailure{uinput_path, "libevdev_enable_event_code", 0, "an event code was refused"};
    return nullptr;
  }

  libevdev_uinput* raw_device = nullptr;
  rc = libevdev_uinput_create_from_device(description.get(), fd.get(), &raw_device);
  if (rc != 0) {
    failure = OutputFailure{uinput_path, "libevdev_uinput_create_from_device", -rc, {}};
    return nullptr;
  }
  std::unique_ptr<libevdev_uinput, UinputDestroy> device(raw_device);

  return std::unique_ptr<UinputEventSink>(
      new UinputEventSink(uinput_path, std::move(fd), std::move(description), std::move(device)));
}

UinputEventSink::UinputEventSink(std::string path, UniqueFd fd, std::unique_ptr<libevdev, EvdevFree> description,
                                 std::unique_ptr<libevdev_uinput, UinputDestroy> device)
    : path_(std::move(path)), fd_(std::move(fd)), description_(std::move(description)), device_(std::move(device)) {}

UinputEventSink::~UinputEventSink() = default;

void UinputEventSink::KeyEvent(std::uint8_t /*virtual_key*/, std::uint8_t scan_code, std::uint32_t flags) {
  if (const auto report = KeyReportFor(scan_code, flags)) Send(report->code, report->value);
}

void UinputEventSink::MouseEvent(std::uint32_t flags, std::uint32_t data) {
  for (const KeyReport& report : MouseReportsFor(flags, data)) Send(report.code, report.value);
}

void UinputEventSink::Send(std::uint16_t code, std::int32_t value) {
  // A report ends with SYN_REPORT, as a real device's does; without it the
  // reader would hold the event back.
  int rc = libevdev_uinput_write_event(device_.get(), EV_KEY, code, value);
  if (rc == 0) rc = libevdev_uinput_write_event(device_.get(), EV_SYN, SYN_REPORT, 0);
  if (rc != 0) RecordFailure(-rc);
}

void UinputEventSink::RecordFailure(int error_number) {
  if (!first_failure_) first_failure_ = OutputFailure{path_, "write", error_number, {}};
}

std::optional<std::string> UinputEventSink::TakeFailureLine() {
  if (!first_failure_ || failure_taken_) return std::nullopt;
  failure_taken_ = true;
  return "Error: the virtual input device failed (" + first_failure_->Describe() + ")";
}

std::string UinputEventSink::DeviceNode() const {
  const char* node = libevdev_uinput_get_devnode(device_.get());
  return node ? node : "";
}

}  // namespace pivrel::platform::native
