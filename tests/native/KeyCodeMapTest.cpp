#include "platform/native/KeyCodeMap.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <set>

#include "relay/BindingTables.h"

namespace pivrel::platform::native {
namespace {

TEST(KeyCodeMap, IsOneToOneAndRoundTrips) {
  std::set<int> codes, keys;
  for (const auto& p : KeyCodePairs()) {
    SCOPED_TRACE(p.keyboard_code);
    EXPECT_TRUE(codes.insert(p.keyboard_code).second);
    EXPECT_TRUE(keys.insert(p.linux_key).second);
    EXPECT_EQ(LinuxKeyForKeyboardCode(p.keyboard_code), p.linux_key);
    EXPECT_EQ(KeyboardCodeForLinuxKey(p.linux_key), p.keyboard_code);
    EXPECT_EQ(KeyboardCodeForNativeScanCode(p.linux_key + 8u), p.keyboard_code);
  }
}

TEST(KeyCodeMap, CoversEveryKeyTheBindingTableSupportsFirst) {
  std::size_t supported = 0;
  for (int code = 0; code < 256; ++code) {
    if (!relay::ScanCodeTable(static_cast<std::uint32_t>(code))) continue;
    SCOPED_TRACE(code);
    EXPECT_TRUE(LinuxKeyForKeyboardCode(static_cast<std::uint8_t>(code)).has_value());
    // The binding table's keys lead the list.
    ASSERT_LT(supported, KeyCodePairs().size());
    EXPECT_TRUE(relay::ScanCodeTable(KeyCodePairs()[supported].keyboard_code).has_value());
    ++supported;
  }
  EXPECT_EQ(supported, relay::kScanCodeTableSize);
}

TEST(KeyCodeMap, KnownKeysAndGaps) {
  struct Case {
    int keyboard_code;
    int linux_key;  // 0: no key
  };
  const Case cases[] = {
      {0x1D, KEY_LEFTCTRL}, {0x15, KEY_Y},     {0x2C, KEY_Z},        {0x9C, KEY_KPENTER},
      {0xB7, KEY_SYSRQ},    {0xC5, KEY_PAUSE}, {0xDD, KEY_COMPOSE},  {0x2B, KEY_BACKSLASH},
      {0x00, 0},            {0x54, 0},         {0x55, 0},            {0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyboard_code);
    const auto key = LinuxKeyForKeyboardCode(static_cast<std::uint8_t>(c.keyboard_code));
    if (c.linux_key == 0) {
      EXPECT_FALSE(key.has_value());
    } else {
      EXPECT_EQ(key, c.linux_key);
    }
  }
  EXPECT_FALSE(KeyboardCodeForLinuxKey(BTN_LEFT).has_value());
  EXPECT_FALSE(KeyboardCodeForLinuxKey(KEY_MAX + 1).has_value());
  EXPECT_FALSE(KeyboardCodeForNativeScanCode(3).has_value());
  EXPECT_FALSE(KeyboardCodeForNativeScanCode(0xFFFFFFFFu).has_value());
}

}  // namespace
}  // namespace pivrel::platform::native
