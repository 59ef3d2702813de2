// The settings as they are kept: the binding's text values (with the
// controller "Set Button" bound) and the microphone gate's switch, their
// names, how their texts are read and written, and how the main window
// labels them.
// Only this file knows the stored forms; the rest of the core is typed.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/KeyTable.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/InputDevices.h"

namespace pivrel::core {

// Names of the stored values.
namespace setting {
inline constexpr std::string_view kControllerButton = "Jbutton";
inline constexpr std::string_view kKeyboardKey = "Keyboardkey";
inline constexpr std::string_view kMouseButton = "MouseButton";
inline constexpr std::string_view kTargetDevice = "Default device";  // which of the two is in force
inline constexpr std::string_view kSounds = "Sound";
inline constexpr std::string_view kMicrophoneGate = "Microphone gate";
inline constexpr std::string_view kController = "Controller";  // which controller "Set Button" bound
}  // namespace setting

// Every stored value: its name and where it is held, in reading order. A
// new value is a field of StoredValues and a row here.
struct StoredValueSlot {
  std::string_view name;
  std::string StoredValues::*text;
};
inline constexpr StoredValueSlot kStoredValueSlots[] = {
    {setting::kControllerButton, &StoredValues::controller_button},
    {setting::kKeyboardKey, &StoredValues::keyboard_key},
    {setting::kMouseButton, &StoredValues::mouse_button},
    {setting::kTargetDevice, &StoredValues::target_device},
    {setting::kSounds, &StoredValues::sounds},
    {setting::kMicrophoneGate, &StoredValues::microphone_gate},
    {setting::kController, &StoredValues::controller},
};

// The texts of "Default device" a capture stores, and of "Sound" and
// "Microphone gate".
inline constexpr std::string_view kKeyboardDevice = "Keyboard";
inline constexpr std::string_view kMouseDevice = "Mouse";
inline constexpr std::string_view kSoundsOn = "true";
inline constexpr std::string_view kSoundsOff = "false";
inline constexpr std::string_view kGateOn = "true";
inline constexpr std::string_view kGateOff = "false";

// A code text that is not an integer. what() is "'<text>' is not a valid
// integer value" with the text unchanged.
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(std::string_view text);
};

// Converts a stored key or mouse-button text to a signed 32-bit integer:
// leading blanks skipped, then a decimal number with optional sign, or a
// hexadecimal one introduced by "$", "x", "X", "0x" or "0X" (no sign; at most
// eight significant digits, taken as a 32-bit pattern). Nothing may follow the
// last digit. Throws ConvertError for anything else, the empty text included.
std::int32_t ConvertCodeText(std::string_view text);

// The controller button a stored text names: the number its first two
// characters form ("03" and "031" give 3). Nothing when the text is shorter or
// does not begin with two digits; such a binding never matches a button.
std::optional<int> ControllerButtonFromText(std::string_view text);

// The stored texts a capture writes: "07", "0x1d", "3".
std::string ControllerButtonText(int button);
std::string KeyCodeText(std::uint8_t code);
std::string MouseButtonText(MouseButton button);

// The stored text of a controller's identity: bus, vendor, product and
// version as four hexadecimal digits each joined by ':', a blank, the name in
// double quotes (a '"' or a backslash in it preceded by a backslash), then,
// when it has one, a blank and the unique id as it is:
//   0005:054c:0ce6:8100 "Wireless Controller" a0:5a:5c:11:22:33
std::string ControllerIdentityText(const ControllerIdentity& identity);
// The identity a stored text names; nothing for any text not of that form
// (then no controller is remembered).
std::optional<ControllerIdentity> ControllerIdentityFromText(std::string_view text);

// The main window's labels of the stored texts: "Joy 07", "Key 0x1d", "Mouse 03".
std::string ControllerButtonLabel(std::string_view stored_text);
std::string KeyLabel(std::string_view stored_text);
std::string MouseButtonLabel(std::string_view stored_text);

}  // namespace pivrel::core
