// Keyboard codes and mouse buttons as Linux input codes.
#include "platform/linux/KeyCodes.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <set>

#include "core/KeyTable.h"

namespace pivrel::platform::gnu_linux {
namespace {

TEST(KeyCodes, AreOneToOneInOrderAndRoundTrip) {
  std::set<int> keys;
  int previous_code = 0;
  for (const auto& p : KeyCodePairs()) {
    SCOPED_TRACE(p.keyboard_code);
    EXPECT_GT(p.keyboard_code, previous_code);
    previous_code = p.keyboard_code;
    EXPECT_TRUE(keys.insert(p.linux_key).second);
    EXPECT_EQ(LinuxKeyForKeyboardCode(p.keyboard_code), p.linux_key);
    EXPECT_EQ(KeyboardCodeForLinuxKey(p.linux_key), p.keyboard_code);
    EXPECT_EQ(KeyboardCodeForNativeScanCode(p.linux_key + 8u), p.keyboard_code);
    EXPECT_GT(p.linux_key, KEY_RESERVED);
    EXPECT_LT(p.linux_key, BTN_MISC);  // a key, never a button
  }
  // The 104 keys of the binding table and 42 other keys of PC keyboards.
  EXPECT_EQ(KeyCodePairs().size(), 146u);
}

TEST(KeyCodes, EveryKeyABindingCanSendPressesItsLinuxKey) {
  std::size_t supported = 0;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const auto key = core::SupportedKey(code);
    if (!key) continue;
    SCOPED_TRACE(code);
    ++supported;
    EXPECT_EQ(LinuxCodeFor(core::OutputTarget{*key}), LinuxKeyForKeyboardCode(key->code));
    EXPECT_TRUE(LinuxKeyForKeyboardCode(key->code).has_value());
  }
  EXPECT_EQ(supported, core::kSupportedKeyCount);
}

TEST(KeyCodes, KnownKeysAndGaps) {
  struct Case {
    int keyboard_code;
    int linux_key;  // 0: no key
  };
  const Case cases[] = {
      // The first scan-code set is the Linux key code...
      {0x01, KEY_ESC}, {0x1D, KEY_LEFTCTRL}, {0x15, KEY_Y}, {0x2C, KEY_Z}, {0x2B, KEY_BACKSLASH},
      {0x53, KEY_KPDOT}, {0x56, KEY_102ND}, {0x58, KEY_F12},
      // ...the extended keys and the later PC keys are not.
      {0x9C, KEY_KPENTER}, {0x9D, KEY_RIGHTCTRL}, {0xB7, KEY_SYSRQ}, {0xC5, KEY_PAUSE}, {0xDD, KEY_COMPOSE},
      {0x64, KEY_F13}, {0x76, KEY_F24}, {0x73, KEY_RO}, {0xED, KEY_MEDIA},
      // Codes without a key.
      {0x00, 0}, {0x54, 0}, {0x55, 0}, {0x59, 0}, {0x80, 0}, {0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyboard_code);
    const auto key = LinuxKeyForKeyboardCode(static_cast<std::uint8_t>(c.keyboard_code));
    if (c.linux_key == 0) {
      EXPECT_FALSE(key.has_value());
      EXPECT_FALSE(LinuxCodeFor(core::KeyboardKey{static_cast<std::uint8_t>(c.keyboard_code), 0}).has_value());
    } else {
      EXPECT_EQ(key, c.linux_key);
    }
  }
  EXPECT_FALSE(KeyboardCodeForLinuxKey(84).has_value());  // unused key code
  EXPECT_FALSE(KeyboardCodeForLinuxKey(KEY_ZENKAKUHANKAKU).has_value());
  EXPECT_FALSE(KeyboardCodeForLinuxKey(BTN_LEFT).has_value());
  EXPECT_FALSE(KeyboardCodeForLinuxKey(KEY_MAX + 1).has_value());
  EXPECT_FALSE(KeyboardCodeForNativeScanCode(3).has_value());
  EXPECT_FALSE(KeyboardCodeForNativeScanCode(0xFFFFFFFFu).has_value());
}

TEST(KeyCodes, MouseButtonsInTheCoresOrder) {
  const int expected[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
  for (std::uint32_t index = 0; index < core::kMouseButtonCount; ++index) {
    SCOPED_TRACE(index);
    const auto button = core::MouseButtonAt(index);
    ASSERT_TRUE(button.has_value());
    EXPECT_EQ(LinuxCodeFor(core::OutputTarget{*button}), expected[index]);
  }
  EXPECT_FALSE(LinuxButtonFor(static_cast<core::MouseButton>(5)).has_value());
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
