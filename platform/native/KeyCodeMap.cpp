#include "platform/native/KeyCodeMap.h"

#include <linux/input-event-codes.h>

#include <array>

namespace pivrel::platform::native {

namespace {

// Codes 0x01..0x58 are the keyboard's first scan-code set, which Linux key
// codes keep unchanged; the codes of 0x80 and above are the extended keys.
constexpr KeyCodePair kPairs[] = {
    // The binding table's 104 keys.
    {0x01, KEY_ESC}, {0x02, KEY_1}, {0x03, KEY_2}, {0x04, KEY_3}, {0x05, KEY_4}, {0x06, KEY_5},
    {0x07, KEY_6}, {0x08, KEY_7}, {0x09, KEY_8}, {0x0A, KEY_9}, {0x0B, KEY_0}, {0x0C, KEY_MINUS},
    {0x0D, KEY_EQUAL}, {0x0E, KEY_BACKSPACE}, {0x0F, KEY_TAB}, {0x10, KEY_Q}, {0x11, KEY_W},
    {0x12, KEY_E}, {0x13, KEY_R}, {0x14, KEY_T}, {0x15, KEY_Y}, {0x16, KEY_U}, {0x17, KEY_I},
    {0x18, KEY_O}, {0x19, KEY_P}, {0x1A, KEY_LEFTBRACE}, {0x1B, KEY_RIGHTBRACE}, {0x1C, KEY_ENTER},
    {0x1D, KEY_LEFTCTRL}, {0x1E, KEY_A}, {0x1F, KEY_S}, {0x20, KEY_D}, {0x21, KEY_F}, {0x22, KEY_G},
    {0x23, KEY_H}, {0x24, KEY_J}, {0x25, KEY_K}, {0x26, KEY_L}, {0x27, KEY_SEMICOLON},
    {0x28, KEY_APOSTROPHE}, {0x29, KEY_GRAVE}, {0x2A, KEY_LEFTSHIFT}, {0x2C, KEY_Z}, {0x2D, KEY_X},
    {0x2E, KEY_C}, {0x2F, KEY_V}, {0x30, KEY_B}, {0x31, KEY_N}, {0x32, KEY_M}, {0x33, KEY_COMMA},
    {0x34, KEY_DOT}, {0x35, KEY_SLASH}, {0x36, KEY_RIGHTSHIFT}, {0x37, KEY_KPASTERISK},
    {0x38, KEY_LEFTALT}, {0x39, KEY_SPACE}, {0x3A, KEY_CAPSLOCK}, {0x3B, KEY_F1}, {0x3C, KEY_F2},
    {0x3D, KEY_F3}, {0x3E, KEY_F4}, {0x3F, KEY_F5}, {0x40, KEY_F6}, {0x41, KEY_F7}, {0x42, KEY_F8},
    {0x43, KEY_F9}, {0x44, KEY_F10}, {0x45, KEY_NUMLOCK}, {0x46, KEY_SCROLLLOCK}, {0x47, KEY_KP7},
    {0x48, KEY_KP8}, {0x49, KEY_KP9}, {0x4A, KEY_KPMINUS}, {0x4B, KEY_KP4}, {0x4C, KEY_KP5},
    {0x4D, KEY_KP6}, {0x4E, KEY_KPPLUS}, {0x4F, KEY_KP1}, {0x50, KEY_KP2}, {0x51, KEY_KP3},
    {0x52, KEY_KP0}, {0x53, KEY_KPDOT}, {0x56, KEY_102ND}, {0x57, KEY_F11}, {0x58, KEY_F12},
    {0x9C, KEY_KPENTER}, {0x9D, KEY_RIGHTCTRL}, {0xB5, KEY_KPSLASH}, {0xB7, KEY_SYSRQ},
    {0xB8, KEY_RIGHTALT}, {0xC5, KEY_PAUSE}, {0xC7, KEY_HOME}, {0xC8, KEY_UP}, {0xC9, KEY_PAGEUP},
    {0xCB, KEY_LEFT}, {0xCD, KEY_RIGHT}, {0xCF, KEY_END}, {0xD0, KEY_DOWN}, {0xD1, KEY_PAGEDOWN},
    {0xD2, KEY_INSERT}, {0xD3, KEY_DELETE}, {0xDB, KEY_LEFTMETA}, {0xDC, KEY_RIGHTMETA},
    {0xDD, KEY_COMPOSE},
    // Other keys of PC keyboards.
    {0x2B, KEY_BACKSLASH}, {0x64, KEY_F13}, {0x65, KEY_F14}, {0x66, KEY_F15}, {0x67, KEY_F16},
    {0x68, KEY_F17}, {0x69, KEY_F18}, {0x6A, KEY_F19}, {0x6B, KEY_F20}, {0x6C, KEY_F21},
    {0x6D, KEY_F22}, {0x6E, KEY_F23}, {0x76, KEY_F24}, {0x70, KEY_KATAKANAHIRAGANA}, {0x73, KEY_RO},
    {0x79, KEY_HENKAN}, {0x7B, KEY_MUHENKAN}, {0x7D, KEY_YEN}, {0x7E, KEY_KPCOMMA},
    {0x8D, KEY_KPEQUAL}, {0xB3, KEY_KPJPCOMMA}, {0x90, KEY_PREVIOUSSONG}, {0x99, KEY_NEXTSONG},
    {0xA0, KEY_MUTE}, {0xA1, KEY_CALC}, {0xA2, KEY_PLAYPAUSE}, {0xA4, KEY_STOPCD},
    {0xAE, KEY_VOLUMEDOWN}, {0xB0, KEY_VOLUMEUP}, {0xB2, KEY_HOMEPAGE}, {0xDE, KEY_POWER},
    {0xDF, KEY_SLEEP}, {0xE3, KEY_WAKEUP}, {0xE5, KEY_SEARCH}, {0xE6, KEY_BOOKMARKS},
    {0xE7, KEY_REFRESH}, {0xE8, KEY_STOP}, {0xE9, KEY_FORWARD}, {0xEA, KEY_BACK},
    {0xEB, KEY_COMPUTER}, {0xEC, KEY_MAIL}, {0xED, KEY_MEDIA},
};

struct Tables {
  std::array<std::uint16_t, 256> to_linux{};
  std::array<std::uint8_t, KEY_MAX + 1> to_keyboard{};
};

constexpr Tables BuildTables() {
  Tables t{};
  for (const auto& p : kPairs) {
    t.to_linux[p.keyboard_code] = p.linux_key;
    t.to_keyboard[p.linux_key] = p.keyboard_code;
  }
  return t;
}

constexpr Tables kTables = BuildTables();

}  // namespace

std::span<const KeyCodePair> KeyCodePairs() { return kPairs; }

std::optional<std::uint16_t> LinuxKeyForKeyboardCode(std::uint8_t keyboard_code) {
  const auto key = kTables.to_linux[keyboard_code];
  if (key == 0) return std::nullopt;
  return key;
}

std::optional<std::uint8_t> KeyboardCodeForLinuxKey(std::uint16_t linux_key) {
  if (linux_key > KEY_MAX || kTables.to_keyboard[linux_key] == 0) return std::nullopt;
  return kTables.to_keyboard[linux_key];
}

std::optional<std::uint8_t> KeyboardCodeForNativeScanCode(std::uint32_t native_scan_code) {
  if (native_scan_code < 8 || native_scan_code - 8 > KEY_MAX) return std::nullopt;
  return KeyboardCodeForLinuxKey(static_cast<std::uint16_t>(native_scan_code - 8));
}

}  // namespace pivrel::platform::native
