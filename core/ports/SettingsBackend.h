// Where the settings are kept: the user's settings file on Linux, the
// registry on Windows, memory in tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pivrel::core {

// The stored texts; a value that is missing or empty is empty.
struct StoredValues {
  std::string controller_button;  // "Jbutton"
  std::string keyboard_key;       // "Keyboardkey"
  std::string mouse_button;       // "MouseButton"
  std::string target_device;      // "Default device"
  std::string sounds;             // "Sound"
  std::string microphone_gate;    // "Microphone gate"
  std::string controller;         // "Controller": the controller bound by "Set Button"
};

struct SettingsLoad {
  enum class Status {
    Loaded,      // `values` as read; `unusable` names the values that could not be used
    Unreadable,  // the store cannot be read (permissions, I/O); it must be left alone
    Damaged,     // the store cannot be parsed, or is no store at all; it must be left alone
  };
  Status status = Status::Loaded;
  std::string failed_value;  // Unreadable: the name of the value whose read failed
  // Loaded: the values that hold something other than plain text, each read
  // as empty, in reading order. Each value stands alone: the others are read.
  std::vector<std::string> unusable;
  StoredValues values;  // all empty unless Loaded
};

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // Reads every value in one go.
  virtual SettingsLoad Load() = 0;
  // Writes one value as text, replacing an earlier one, durably. False when
  // the store refused it.
  virtual bool Store(std::string_view name, std::string_view text) = 0;
  // Where the values are kept, for messages ("/home/a/.config/...").
  virtual std::string Location() const = 0;
};

}  // namespace pivrel::core
