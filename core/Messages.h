// The texts of the boxes the session shows and of the settings failures it
// reports.
#pragma once

#include <string>
#include <string_view>

namespace pivrel::core {

inline constexpr std::string_view kControllerNotFound = "Joystick not found.";
inline constexpr std::string_view kKeyNotSupported = "This key isn\u00B4t supported yet !";
inline constexpr std::string_view kMouseButtonNotSupported = "This Key isn\u00B4t supported yet !";

inline std::string ReadFailedText(std::string_view name) { return "Failed to get data for '" + std::string(name) + "'"; }
inline std::string NotTextText(std::string_view name) { return "Invalid data type for '" + std::string(name) + "'"; }
inline std::string StoreFailedText(std::string_view name) { return "Failed to set data for '" + std::string(name) + "'"; }

// A settings file that cannot be parsed is left alone for the whole run.
inline std::string DamagedSettingsText(std::string_view location) {
  return "The settings file " + std::string(location) +
         " is damaged and cannot be read. It is left as it is: Pivrel runs with the default settings "
         "and changes nothing in it until it is closed.";
}

}  // namespace pivrel::core
