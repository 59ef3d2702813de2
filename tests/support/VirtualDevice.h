// Test helpers for the real kernel: virtual input devices made through
// uinput (a gamepad, a keyboard, a mouse...) and a reader of an event node.
// They need a writable /dev/uinput; KernelAvailable() says whether it is.
#pragma once

#include <linux/input.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct libevdev;
struct libevdev_uinput;

namespace pivrel::testing {

// Whether /dev/uinput can be opened for writing here.
bool KernelAvailable();

}  // namespace pivrel::testing

// Skips a kernel test where there is no usable /dev/uinput, or fails it when
// PIVREL_REQUIRE_KERNEL is set (inside the test VM, where a skip would hide
// a broken set-up).
#define PIVREL_REQUIRE_KERNEL()                                                      \
  do {                                                                               \
    if (!::pivrel::testing::KernelAvailable()) {                                     \
      if (std::getenv("PIVREL_REQUIRE_KERNEL")) FAIL() << "/dev/uinput is not usable"; \
      GTEST_SKIP() << "needs a writable /dev/uinput";                                \
    }                                                                                \
  } while (0)

namespace pivrel::testing {

struct VirtualDeviceShape {
  std::string name;
  std::vector<int> keys;      // EV_KEY codes (keys and buttons)
  std::vector<int> abs_axes;  // EV_ABS codes, range -32768..32767
  std::vector<int> rel_axes;  // EV_REL codes
  std::vector<int> properties;  // INPUT_PROP_* codes
};

// A virtual device created through uinput; destroyed with the object.
class VirtualDevice {
 public:
  // Returns once its node exists. `phys`, when given, is the physical path
  // it reports (uinput cannot set a unique id).
  explicit VirtualDevice(const VirtualDeviceShape& shape, const std::string& phys = {});
  ~VirtualDevice();
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  // "/dev/input/eventN" of the device.
  const std::string& Node() const { return node_; }

  // Emits one event and a sync report.
  void Emit(int type, int code, int value);
  void Press(int code) { Emit(EV_KEY, code, 1); }
  void Release(int code) { Emit(EV_KEY, code, 0); }

 private:
  libevdev* dev_ = nullptr;
  libevdev_uinput* uinput_ = nullptr;
  int uinput_fd_ = -1;  // ours only when a physical path was set
  std::string node_;
};

// Reads events from a node (opened non-blocking at construction, before
// anything is emitted: the kernel only queues events for open readers).
// Timestamps are the realtime clock's unless `monotonic`.
class EventReader {
 public:
  explicit EventReader(const std::string& node, bool monotonic = false);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // The next event other than a sync report, waiting up to `timeout`.
  std::optional<input_event> Next(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Every event other than sync reports that arrives within `quiet`.
  std::vector<input_event> Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

 private:
  int fd_ = -1;
};

// The event node of the input device named `name`, found through sysfs;
// empty when there is none (after waiting up to `timeout`).
std::string FindEventNodeByName(const std::string& name,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

}  // namespace pivrel::testing
