// The input side of the platform, in the core's terms: a controller read as a
// snapshot of its buttons, and the keys and mouse buttons held right now.
// Implementations: platform/linux (event nodes), platform/fake (scripted).
// Everything runs on the user-interface thread.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KeyTable.h"

namespace pivrel::core {

// Controller buttons in the order the kernel's joystick interface numbers
// them; at most 128.
inline constexpr std::size_t kControllerButtonCount = 128;
using ButtonSnapshot = std::bitset<kControllerButtonCount>;

// One read of the controller.
struct ControllerRead {
  enum class Status {
    Buttons,      // `buttons` holds the state now
    NotReading,   // the device was not being read; it is started now (or
                  // tried), and the next read tells more
    ReadFailed,   // reading was on, but the read failed
  };
  Status status = Status::Buttons;
  bool gone = false;  // the device is gone for good (unplugged)
  ButtonSnapshot buttons;
  // With Buttons: the buttons that went down (went_down) or came up
  // (went_up) at least once since the previous read, from the device's own
  // events, so that a press and its release between two reads still count.
  // A button can be in both, whatever `buttons` says now. Empty otherwise.
  ButtonSnapshot went_down;
  ButtonSnapshot went_up;
};

// What tells one controller from another across unplugging and restarts
// (never the node it happens to sit on).
struct ControllerIdentity {
  std::uint16_t bus = 0;
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::uint16_t version = 0;
  std::string name;
  // The device's unique id (a serial number, a Bluetooth address), else its
  // physical path; empty when it reports neither.
  std::string unique_id;
  friend bool operator==(const ControllerIdentity&, const ControllerIdentity&) = default;
};

class Controller {
 public:
  virtual ~Controller() = default;
  // Never blocks.
  virtual ControllerRead Read() = 0;
  virtual const ControllerIdentity& Identity() const = 0;
  // Its buttons; nothing when its capabilities could not be read.
  virtual std::optional<int> ButtonCount() const = 0;
  // False once the device is known to be gone (unplugged, asleep); never
  // true again then. Never blocks and reads no events.
  virtual bool Present() = 0;
};

// Keys by keyboard code (0..255) and mouse buttons by index (0..4) held now.
struct HeldInput {
  std::bitset<256> keys;
  std::bitset<kMouseButtonCount> mouse_buttons;
};

// The system keyboard and mouse together. A device that cannot be read
// reports nothing held (and the implementation tries to start it again).
class KeyboardAndMouse {
 public:
  virtual ~KeyboardAndMouse() = default;
  virtual HeldInput Read() = 0;
};

// How bringing the devices up went, step by step, for the start-up log.
struct DeviceSetup {
  bool input_system_ready = true;   // the devices can be looked for at all
  bool controllers_listed = true;   // the list of controllers could be made
  bool keyboard_opened = true;
  bool mouse_opened = true;
  // The steps after a controller was opened.
  bool controller_format_set = true;
  bool keyboard_format_set = true;
  bool mouse_format_set = true;
  bool controller_shared = true;  // read without taking it from other programs
  bool keyboard_shared = true;
  bool mouse_shared = true;
};

// The devices brought up at start. Destroying one releases it.
struct StartedDevices {
  DeviceSetup setup;
  // Every controller that could be opened, in the order found; none is null.
  std::vector<std::unique_ptr<Controller>> controllers;
  std::unique_ptr<KeyboardAndMouse> keyboard_and_mouse;  // null: neither could be opened
};

// Brings every controller that can be opened, the keyboard and the mouse
// up, shared and in the background (Start, once), then hands over the
// controllers that come later. The platform tells the front end when to
// look for them.
class InputDevices {
 public:
  virtual ~InputDevices() = default;
  virtual StartedDevices Start() = 0;
  // The controllers that appeared since Start or the last call, opened, in
  // the order found; none is null. Never blocks.
  virtual std::vector<std::unique_ptr<Controller>> TakeArrivedControllers() = 0;
};

}  // namespace pivrel::core
