// Keyboard codes (the core's: the PC's first scan-code set, extended keys
// with the high bit) and mouse buttons as Linux input codes, both ways.
// The keys a binding can send come from core/KeyTable; this map only says
// which Linux key each keyboard code is, for those and for the other keys
// a PC keyboard has (F13..F24, Japanese and Brazilian keys, keypad extras,
// media and browser keys), so that any key a user holds can be read.
#pragma once

#include <linux/input-event-codes.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/ports/Output.h"

namespace pivrel::platform::gnu_linux {

struct KeyCodePair {
  std::uint8_t keyboard_code;  // 0x01..0xFF
  std::uint16_t linux_key;     // KEY_* of <linux/input-event-codes.h>
};

// Every keyboard code that has a Linux key, by ascending keyboard code; no
// code appears twice on either side.
std::span<const KeyCodePair> KeyCodePairs();

std::optional<std::uint16_t> LinuxKeyForKeyboardCode(std::uint8_t keyboard_code);
std::optional<std::uint8_t> KeyboardCodeForLinuxKey(std::uint16_t linux_key);

// X11 and Wayland key codes are the Linux key code plus 8; this is what a
// window's key events carry as their native scan code.
std::optional<std::uint8_t> KeyboardCodeForNativeScanCode(std::uint32_t native_scan_code);

// The five mouse buttons in the core's order: left, right, middle, first
// extra, second extra.
inline constexpr std::array<std::uint16_t, 5> kMouseButtonCodes = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE,
                                                                   BTN_EXTRA};
static_assert(kMouseButtonCodes.size() == core::kMouseButtonCount);
// Nothing only for a value outside the five.
std::optional<std::uint16_t> LinuxButtonFor(core::MouseButton button);

// The EV_KEY code a press or release of `target` sends; nothing for a
// keyboard code without a Linux key: nothing is sent then.
std::optional<std::uint16_t> LinuxCodeFor(const core::OutputTarget& target);

}  // namespace pivrel::platform::gnu_linux
