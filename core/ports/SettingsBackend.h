// Where the settings are kept: the user's settings file on Linux, the
// registry on Windows, memory in tests.
#pragma once

#include <string>
#include <string_view>

namespace pivrel::core {

// The stored texts; a value that is missing or empty is empty.
struct StoredValues {
  std::string controller_button;  // "Jbutton"
  std::string keyboard_key;       // "Keyboardkey"
  std::string mouse_button;       // "MouseButton"
  std::string target_device;      // "Default device"
  std::string sounds;             // "Sound"
  std::string microphone_gate;    // "Microphone gate"
};

struct SettingsLoad {
  enum class Status {
    Loaded,
    Unreadable,  // the store cannot be read (permissions, I/O)
    NotText,     // `failed_value` holds something other than plain text
    Damaged,     // the store cannot be parsed at all; it must be left alone
  };
  Status status = Status::Loaded;
  std::string failed_value;  // the name of the value, for Unreadable and NotText
  StoredValues values;       // all empty unless Loaded
};

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // Reads the values in one go.
  virtual SettingsLoad Load() = 0;
  // Writes one value as text, replacing an earlier one, durably. False when
  // the store refused it.
  virtual bool Store(std::string_view name, std::string_view text) = 0;
  // Where the values are kept, for messages ("/home/a/.config/...").
  virtual std::string Location() const = 0;
};

}  // namespace pivrel::core
