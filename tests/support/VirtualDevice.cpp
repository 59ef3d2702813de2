#include "support/VirtualDevice.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace pivrel::testing {

bool KernelAvailable() {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

VirtualDevice::VirtualDevice(const VirtualDeviceShape& shape, const std::string& phys) {
  dev_ = libevdev_new();
  libevdev_set_name(dev_, shape.name.c_str());
  if (!phys.empty()) libevdev_set_phys(dev_, phys.c_str());
  libevdev_set_id_bustype(dev_, BUS_USB);
  libevdev_set_id_vendor(dev_, 0x1234);
  libevdev_set_id_product(dev_, 0x5678);
  for (int key : shape.keys) libevdev_enable_event_code(dev_, EV_KEY, static_cast<unsigned>(key), nullptr);
  for (int axis : shape.abs_axes) {
    input_absinfo info{};
    info.minimum = -32768;
    info.maximum = 32767;
    libevdev_enable_event_code(dev_, EV_ABS, static_cast<unsigned>(axis), &info);
  }
  for (int axis : shape.rel_axes) libevdev_enable_event_code(dev_, EV_REL, static_cast<unsigned>(axis), nullptr);
  for (int prop : shape.properties) libevdev_enable_property(dev_, static_cast<unsigned>(prop));
  int rc = 0;
  if (phys.empty()) {
    rc = libevdev_uinput_create_from_device(dev_, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput_);
  } else {
    // libevdev sets no physical path; uinput takes one before the device is
    // created, on a descriptor of our own.
    uinput_fd_ = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    rc = uinput_fd_ < 0 ? -errno : 0;
    if (rc == 0 && ::ioctl(uinput_fd_, UI_SET_PHYS, phys.c_str()) != 0) rc = -errno;
    if (rc == 0) rc = libevdev_uinput_create_from_device(dev_, uinput_fd_, &uinput_);
    if (rc != 0 && uinput_fd_ >= 0) ::close(uinput_fd_);
  }
  if (rc != 0) {
    libevdev_free(dev_);
    throw std::runtime_error("uinput device '" + shape.name + "': " + std::strerror(-rc));
  }
  const char* node = libevdev_uinput_get_devnode(uinput_);
  node_ = node ? node : "";
  // Without udev, the node may appear a moment after creation.
  for (int i = 0; i < 200 && (node_.empty() || !std::filesystem::exists(node_)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (node_.empty()) {
      node = libevdev_uinput_get_devnode(uinput_);
      node_ = node ? node : "";
    }
  }
}

VirtualDevice::~VirtualDevice() {
  libevdev_uinput_destroy(uinput_);
  if (uinput_fd_ >= 0) ::close(uinput_fd_);  // not closed by libevdev: we opened it
  libevdev_free(dev_);
}

void VirtualDevice::Emit(int type, int code, int value) {
  libevdev_uinput_write_event(uinput_, static_cast<unsigned>(type), static_cast<unsigned>(code), value);
  libevdev_uinput_write_event(uinput_, EV_SYN, SYN_REPORT, 0);
}

EventReader::EventReader(const std::string& node, bool monotonic) {
  fd_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("open " + node + ": " + std::strerror(errno));
  int clock = CLOCK_MONOTONIC;
  if (monotonic && ::ioctl(fd_, EVIOCSCLOCKID, &clock) != 0) {
    const int error = errno;
    ::close(fd_);
    throw std::runtime_error("EVIOCSCLOCKID " + node + ": " + std::strerror(error));
  }
}

EventReader::~EventReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<input_event> EventReader::Next(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    input_event ev{};
    const ssize_t n = ::read(fd_, &ev, sizeof ev);
    if (n == static_cast<ssize_t>(sizeof ev)) {
      if (ev.type == EV_SYN) continue;
      return ev;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

std::vector<input_event> EventReader::Drain(std::chrono::milliseconds quiet) {
  std::vector<input_event> events;
  while (auto ev = Next(quiet)) events.push_back(*ev);
  return events;
}

std::string FindEventNodeByName(const std::string& name, std::chrono::milliseconds timeout) {
  namespace fs = std::filesystem;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/input", ec)) {
      const std::string base = entry.path().filename();
      if (base.rfind("event", 0) != 0) continue;
      std::ifstream file(entry.path() / "device" / "name");
      std::string device_name;
      std::getline(file, device_name);
      if (device_name == name && fs::exists("/dev/input/" + base)) return "/dev/input/" + base;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

}  // namespace pivrel::testing
