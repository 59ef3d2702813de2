#include "platform/windows/RegistrySettings.h"

#include <windows.h>

#include <vector>

#include "core/StoredTexts.h"
#include "platform/windows/Owners.h"
#include "platform/windows/WideText.h"

namespace pivrel::platform::windows {

namespace {

enum class ReadResult { Text, NotText, Unreadable };

// Opens the three levels for reading; an empty key when one is missing.
RegistryKey OpenForReading() {
  RegistryKey current;
  HKEY parent = HKEY_CURRENT_USER;
  for (const wchar_t* level : kSettingsKeyPath) {
    RegistryKey next;
    if (RegOpenKeyExW(parent, level, 0, KEY_READ, next.Receive()) != ERROR_SUCCESS) return {};
    current = std::move(next);
    parent = current.Get();
  }
  return current;
}

ReadResult ReadText(HKEY key, std::string_view name, std::string& text) {
  text.clear();
  const std::wstring wide_name = Widen(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND || (status == ERROR_SUCCESS && size == 0)) return ReadResult::Text;
  if (status != ERROR_SUCCESS) return ReadResult::Unreadable;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ReadResult::NotText;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  DWORD fetched = size;
  status = RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &fetched);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return ReadResult::Unreadable;
  // Up to the first zero, whatever follows it.
  text = Narrow(std::wstring_view(data.data()));
  return ReadResult::Text;
}

}  // namespace

core::SettingsLoad RegistrySettings::Load() {
  core::SettingsLoad load;
  const RegistryKey key = OpenForReading();
  if (!key) return load;
  // Each value stands alone: one of another type reads as empty and is named.
  for (const core::StoredValueSlot& slot : core::kStoredValueSlots) {
    switch (ReadText(key.Get(), slot.name, load.values.*slot.text)) {
      case ReadResult::Text: break;
      case ReadResult::NotText: load.unusable.emplace_back(slot.name); break;
      case ReadResult::Unreadable:
        load.status = core::SettingsLoad::Status::Unreadable;
        load.failed_value = std::string(slot.name);
        load.values = {};
        load.unusable.clear();
        return load;
    }
  }
  return load;
}

bool RegistrySettings::Store(std::string_view name, std::string_view text) {
  RegistryKey current;
  HKEY parent = HKEY_CURRENT_USER;
  for (const wchar_t* level : kSettingsKeyPath) {
    RegistryKey next;
    if (RegCreateKeyExW(parent, level, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                        next.Receive(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    current = std::move(next);
    parent = current.Get();
  }
  const std::wstring wide_text = Widen(text);
  const DWORD bytes = static_cast<DWORD>((wide_text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(current.Get(), Widen(name).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wide_text.c_str()), bytes) == ERROR_SUCCESS;
}

std::string RegistrySettings::Location() const { return "HKEY_CURRENT_USER\\Software\\Zeq Software\\Pivrel"; }

}  // namespace pivrel::platform::windows
