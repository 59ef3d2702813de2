// The five settings, kept as text values in the user's configuration file
// ($XDG_CONFIG_HOME/Zeq Software/Pivrel.conf): read once at start, written
// one value at a time whenever a setting changes. Nothing is cached: every
// call opens the store, does its reads or its one write, and closes it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "relay/AppState.h"
#include "relay/Notices.h"

namespace pivrel::settings {

// A read or write the store refused. what() is the text the user sees:
// "Failed to set data for '<name>'", "Invalid data type for '<name>'" or
// "Failed to get data for '<name>'".
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Value names.
inline constexpr const char* kJbutton = "Jbutton";
inline constexpr const char* kKeyboardkey = "Keyboardkey";
inline constexpr const char* kMouseButton = "MouseButton";
inline constexpr const char* kDefaultDevice = "Default device";
inline constexpr const char* kSound = "Sound";

// Reads one value: missing or empty gives empty text; text is cut at its
// first zero character; a value that is not plain text (a list, a byte
// array, any typed value) throws "Invalid data type"; a store that cannot be
// read or parsed throws "Failed to get data".
std::string ReadSetting(std::string_view name);

// Writes one value as text, replacing an earlier one, and flushes it to
// disk (atomically: the old file stays whole until the new one is in
// place). Throws "Failed to set data" when the store refused the write.
void StoreSetting(std::string_view name, std::string_view value);

// What loading needs of the main window.
class SettingsView {
 public:
  virtual ~SettingsView() = default;
  virtual void SetKeyLabel(std::string_view caption) = 0;     // Label1
  virtual void SetButtonLabel(std::string_view caption) = 0;  // Label2
  // Checks "Enable" (true) or "Disable" (false). A radio button that becomes
  // checked runs its click handler, as a user's click does.
  virtual void CheckSoundRadio(bool enable) = 0;
};

// Reads the five values into the settings texts, shows the binding, applies
// it, and checks one sound radio button (whose handler writes "Sound"
// back). All five reads come first, so a failed read changes nothing. Read,
// conversion and store failures pass to the caller.
void LoadSettings(relay::AppState& state, SettingsView& view, relay::ErrorBox& errors);

// The radio-sounds handlers: set SoundOn, then store "Sound".
void RadioButton1Click(relay::AppState& state);
void RadioButton2Click(relay::AppState& state);

}  // namespace pivrel::settings
