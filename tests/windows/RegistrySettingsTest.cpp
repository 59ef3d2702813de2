// The registry store under Wine: how each kind of stored value reads, and
// that a write creates the missing levels and replaces the value. Uses the
// program's own key in the test run's Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/RegistrySettings.h"

namespace pivrel::platform::windows {
namespace {

constexpr const wchar_t* kKey = L"Software\\Zeq Software\\Pivrel";

class RegistrySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Zeq Software"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Zeq Software"); }

  static void Put(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void PutText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    Put(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  // The raw value: its type and its data's length in bytes.
  static std::pair<DWORD, DWORD> Raw(const wchar_t* name) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
    return {type, size};
  }

  RegistrySettings settings_;
};

TEST_F(RegistrySettingsTest, NoKeyReadsEverythingEmpty) {
  const core::SettingsLoad load = settings_.Load();
  EXPECT_EQ(load.status, core::SettingsLoad::Status::Loaded);
  EXPECT_EQ(load.values.controller_button, "");
  EXPECT_EQ(load.values.sounds, "");
}

TEST_F(RegistrySettingsTest, TextValuesReadAsStored) {
  PutText(L"Jbutton", L"03");
  PutText(L"Keyboardkey", std::wstring(L"0x1d\0junk", 9));  // up to the first zero
  PutText(L"MouseButton", L"%PATH%", REG_EXPAND_SZ);       // not expanded
  Put(L"Default device", REG_DWORD, nullptr, 0);           // another type, but empty
  PutText(L"Sound", L"true");
  PutText(L"Microphone gate", L"false");
  const core::SettingsLoad load = settings_.Load();
  ASSERT_EQ(load.status, core::SettingsLoad::Status::Loaded);
  EXPECT_EQ(load.values.controller_button, "03");
  EXPECT_EQ(load.values.keyboard_key, "0x1d");
  EXPECT_EQ(load.values.mouse_button, "%PATH%");
  EXPECT_EQ(load.values.target_device, "");
  EXPECT_EQ(load.values.sounds, "true");
  EXPECT_EQ(load.values.microphone_gate, "false");
}

TEST_F(RegistrySettingsTest, ValuesOfAnotherTypeReadEmptyAndAreNamed) {
  const DWORD number = 1;
  const BYTE bytes[] = {1, 2};
  PutText(L"Jbutton", L"03");
  Put(L"MouseButton", REG_BINARY, bytes, sizeof bytes);
  Put(L"Sound", REG_DWORD, &number, sizeof number);
  const core::SettingsLoad load = settings_.Load();
  EXPECT_EQ(load.status, core::SettingsLoad::Status::Loaded);
  EXPECT_EQ(load.unusable, (std::vector<std::string>{"MouseButton", "Sound"}));
  EXPECT_EQ(load.values.controller_button, "03");  // each value stands alone
  EXPECT_EQ(load.values.mouse_button, "");
  EXPECT_EQ(load.values.sounds, "");
}

TEST_F(RegistrySettingsTest, StoreCreatesTheLevelsAndReplacesTheValue) {
  ASSERT_TRUE(settings_.Store("Keyboardkey", "0x1d"));
  ASSERT_TRUE(settings_.Store("Keyboardkey", "0x2a"));
  // A string value with its terminating zero, as text of 4 characters.
  EXPECT_EQ(Raw(L"Keyboardkey"), (std::pair<DWORD, DWORD>{REG_SZ, 5 * sizeof(wchar_t)}));
  const core::SettingsLoad load = settings_.Load();
  EXPECT_EQ(load.values.keyboard_key, "0x2a");
  EXPECT_EQ(load.values.controller_button, "");
  // Text beyond ASCII survives the round trip.
  ASSERT_TRUE(settings_.Store("Default device", "Tastatur \u00B4"));
  EXPECT_EQ(settings_.Load().values.target_device, "Tastatur \u00B4");
}

}  // namespace
}  // namespace pivrel::platform::windows
