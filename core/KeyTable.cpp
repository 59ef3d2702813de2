#include "core/KeyTable.h"

#include <array>

namespace pivrel::core {

namespace {

// Keyboard code -> virtual key; 0 marks a code outside the table (no virtual
// key is 0). Some rows pair a key position with another legend's virtual key
// (0x0C, 0x0D, 0x15, 0x1A, 0x1B, 0x27, 0x29, 0x2C, 0x35); they stay so, as
// stored bindings rely on them.
constexpr std::array<std::uint8_t, 256> BuildVirtualKeys() {
  std::array<std::uint8_t, 256> t{};
  t[0x01] = 0x1B;
  for (int i = 0; i < 9; ++i) t[0x02 + i] = static_cast<std::uint8_t>(0x31 + i);  // '1'..'9'
  t[0x0B] = 0x30;
  t[0x0C] = 0xDB;
  t[0x0D] = 0xDD;
  t[0x0E] = 0x08;
  t[0x0F] = 0x09;
  const char top_row[] = "QWERTZUIOP";
  for (int i = 0; i < 10; ++i) t[0x10 + i] = static_cast<std::uint8_t>(top_row[i]);
  t[0x1A] = 0xBA;
  t[0x1B] = 0xBB;
  t[0x1C] = 0x0D;
  t[0x1D] = 0x11;
  const char home_row[] = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) t[0x1E + i] = static_cast<std::uint8_t>(home_row[i]);
  t[0x27] = 0xC0;
  t[0x28] = 0xDE;
  t[0x29] = 0xDC;
  t[0x2A] = 0xA0;
  const char bottom_row[] = "YXCVBNM";
  for (int i = 0; i < 7; ++i) t[0x2C + i] = static_cast<std::uint8_t>(bottom_row[i]);
  t[0x33] = 0xBC;
  t[0x34] = 0xBE;
  t[0x35] = 0xBD;
  t[0x36] = 0xA1;
  t[0x37] = 0x6A;
  t[0x38] = 0x12;
  t[0x39] = 0x20;
  t[0x3A] = 0x14;
  for (int i = 0; i < 10; ++i) t[0x3B + i] = static_cast<std::uint8_t>(0x70 + i);  // F1..F10
  t[0x45] = 0x90;
  t[0x46] = 0x91;
  for (int i = 0; i < 3; ++i) t[0x47 + i] = static_cast<std::uint8_t>(0x67 + i);  // keypad 7..9
  t[0x4A] = 0x6D;
  for (int i = 0; i < 3; ++i) t[0x4B + i] = static_cast<std::uint8_t>(0x64 + i);  // keypad 4..6
  t[0x4E] = 0x6B;
  for (int i = 0; i < 3; ++i) t[0x4F + i] = static_cast<std::uint8_t>(0x61 + i);  // keypad 1..3
  t[0x52] = 0x60;
  t[0x53] = 0x6E;
  t[0x56] = 0xE2;
  t[0x57] = 0x7A;
  t[0x58] = 0x7B;
  t[0x9C] = 0x0D;
  t[0x9D] = 0xA3;
  t[0xB5] = 0x6F;
  t[0xB7] = 0x2A;
  t[0xB8] = 0xA5;
  t[0xC5] = 0x13;
  t[0xC7] = 0x24;
  t[0xC8] = 0x26;
  t[0xC9] = 0x21;
  t[0xCB] = 0x25;
  t[0xCD] = 0x27;
  t[0xCF] = 0x23;
  t[0xD0] = 0x28;
  t[0xD1] = 0x22;
  t[0xD2] = 0x2D;
  t[0xD3] = 0x2E;
  t[0xDB] = 0x5B;
  t[0xDC] = 0x5C;
  t[0xDD] = 0x5D;
  return t;
}

constexpr auto kVirtualKeys = BuildVirtualKeys();

constexpr std::size_t CountKeys() {
  std::size_t n = 0;
  for (auto vk : kVirtualKeys) n += vk != 0;
  return n;
}
static_assert(CountKeys() == kSupportedKeyCount);

}  // namespace

std::optional<KeyboardKey> SupportedKey(std::uint32_t code) {
  if (code >= kVirtualKeys.size() || kVirtualKeys[code] == 0) return std::nullopt;
  return KeyboardKey{static_cast<std::uint8_t>(code), kVirtualKeys[code]};
}

std::optional<MouseButton> MouseButtonAt(std::uint32_t index) {
  if (index >= kMouseButtonCount) return std::nullopt;
  return static_cast<MouseButton>(index);
}

}  // namespace pivrel::core
