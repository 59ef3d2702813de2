// The settings as string values under
// HKEY_CURRENT_USER\Software\Zeq Software\Pivrel. Nothing is kept between
// calls: each call opens the three levels one below the other, does its reads
// or its one write, and closes them.
#pragma once

#include <string>
#include <string_view>

#include "core/ports/SettingsBackend.h"

namespace pivrel::platform::windows {

inline constexpr const wchar_t* kSettingsKeyPath[] = {L"Software", L"Zeq Software", L"Pivrel"};

class RegistrySettings final : public core::SettingsBackend {
 public:
  // A missing key or value, or an empty one, is empty text. A string value
  // (REG_SZ, or REG_EXPAND_SZ unexpanded) is its text up to its first zero.
  // A value of another type with data reads as empty and is named in
  // `unusable`; Unreadable names the first whose data could not be fetched.
  core::SettingsLoad Load() override;
  // Creates the levels that are missing and writes a REG_SZ value.
  bool Store(std::string_view name, std::string_view text) override;
  std::string Location() const override;
};

}  // namespace pivrel::platform::windows
