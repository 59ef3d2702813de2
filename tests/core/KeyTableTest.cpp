#include "core/KeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "CorePrinters.h"

namespace pivrel::core {
namespace {

TEST(KeyTable, RowsGiveTheirVirtualKeys) {
  struct Row {
    std::uint8_t code;
    std::uint8_t virtual_key;
  };
  const Row rows[] = {
      {0x01, 0x1B},  // Escape
      {0x02, '1'},  {0x0A, '9'},  {0x0B, '0'},
      {0x10, 'Q'},  {0x19, 'P'},  {0x1E, 'A'},  {0x26, 'L'},  {0x32, 'M'},
      {0x1C, 0x0D},  // Enter
      {0x1D, 0x11},  // left Ctrl: the generic Ctrl
      {0x38, 0x12},  // left Alt: the generic Alt
      {0x2A, 0xA0},  {0x36, 0xA1}, {0x9D, 0xA3}, {0xB8, 0xA5},  // the left and right ones
      {0x3B, 0x70},  {0x44, 0x79}, {0x57, 0x7A}, {0x58, 0x7B},  // F1, F10, F11, F12
      {0x47, 0x67},  {0x4F, 0x61}, {0x52, 0x60}, {0x53, 0x6E},  // keypad
      {0x9C, 0x0D},  // keypad Enter: the same virtual key as Enter
      {0xB7, 0x2A},  // Print Screen
      {0xC8, 0x26},  {0xD3, 0x2E}, {0xDB, 0x5B}, {0xDD, 0x5D},
      // Positions paired with another legend's virtual key; stored bindings rely on them.
      {0x0C, 0xDB},  {0x0D, 0xDD}, {0x15, 'Z'},  {0x1A, 0xBA}, {0x1B, 0xBB},
      {0x27, 0xC0},  {0x29, 0xDC}, {0x2C, 'Y'},  {0x35, 0xBD},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << int{row.code});
    EXPECT_EQ(SupportedKey(row.code), (KeyboardKey{row.code, row.virtual_key}));
  }
}

TEST(KeyTable, HoldsExactlyItsKeysEachUnderItsOwnCode) {
  std::size_t supported = 0;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const auto key = SupportedKey(code);
    if (!key) continue;
    ++supported;
    EXPECT_EQ(key->code, code);
    EXPECT_NE(key->virtual_key, 0);
  }
  EXPECT_EQ(supported, kSupportedKeyCount);
  EXPECT_EQ(supported, 104u);
}

TEST(KeyTable, CodesOutsideTheTableAreRefused) {
  for (std::uint32_t code : {0x00u, 0x2Bu, 0x54u, 0x55u, 0x59u, 0x9Bu, 0x9Eu, 0xB4u, 0xB6u, 0xC6u, 0xDEu, 0xFFu,
                             0x100u, 0x11Du, 0xFFFFFF1Du, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SupportedKey(code), std::nullopt);
  }
}

TEST(MouseButtons, IndicesZeroToFourOnly) {
  EXPECT_EQ(MouseButtonAt(0), MouseButton::Left);
  EXPECT_EQ(MouseButtonAt(1), MouseButton::Right);
  EXPECT_EQ(MouseButtonAt(2), MouseButton::Middle);
  EXPECT_EQ(MouseButtonAt(3), MouseButton::FirstExtra);
  EXPECT_EQ(MouseButtonAt(4), MouseButton::SecondExtra);
  for (std::uint32_t index : {5u, 255u, 0xFFFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(MouseButtonAt(index), std::nullopt);
  }
}

}  // namespace
}  // namespace pivrel::core
