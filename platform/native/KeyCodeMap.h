// Keyboard codes (the index in the 256-byte keyboard state) and their Linux
// input key codes, both ways. Covers every key of the binding table and the
// other keys a PC keyboard produces (F13..F24, Japanese and Brazilian keys,
// keypad extras, media and browser keys).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pivrel::platform::native {

struct KeyCodePair {
  std::uint8_t keyboard_code;  // 0x01..0xFF
  std::uint16_t linux_key;     // KEY_* of <linux/input-event-codes.h>
};

// Every pair, the binding table's keys first; no code appears twice on
// either side.
std::span<const KeyCodePair> KeyCodePairs();

std::optional<std::uint16_t> LinuxKeyForKeyboardCode(std::uint8_t keyboard_code);
std::optional<std::uint8_t> KeyboardCodeForLinuxKey(std::uint16_t linux_key);

// X11 and Wayland key codes are the Linux key code plus 8; this is what a
// window's key events carry as their native scan code.
std::optional<std::uint8_t> KeyboardCodeForNativeScanCode(std::uint32_t native_scan_code);

}  // namespace pivrel::platform::native
