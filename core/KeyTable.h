// The keys and mouse buttons a binding can send. The key table is fixed: it
// ignores the keyboard layout, and a few rows pair a key position with another
// legend's virtual key (stored bindings rely on them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pivrel::core {

// A keyboard key: its keyboard code (the PC's first scan-code set, extended
// keys with the high bit set; the index of the key in a 256-byte keyboard
// state) and the virtual key that the table pairs with it.
struct KeyboardKey {
  std::uint8_t code = 0;
  std::uint8_t virtual_key = 0;
  friend bool operator==(const KeyboardKey&, const KeyboardKey&) = default;
};

// Mouse buttons by their index 0..4.
enum class MouseButton : std::uint8_t { Left, Right, Middle, FirstExtra, SecondExtra };
inline constexpr std::size_t kMouseButtonCount = 5;

// The key of `code` when the table supports it (104 keys), else nothing.
std::optional<KeyboardKey> SupportedKey(std::uint32_t code);
inline constexpr std::size_t kSupportedKeyCount = 104;

// The mouse button of index 0..4, else nothing.
std::optional<MouseButton> MouseButtonAt(std::uint32_t index);

}  // namespace pivrel::core
