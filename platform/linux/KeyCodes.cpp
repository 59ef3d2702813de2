#include "platform/linux/KeyCodes.h"

#include <cstddef>

namespace pivrel::platform::gnu_linux {

namespace {

// Codes 0x01..0x58 are the first scan-code set, which Linux key codes keep
// unchanged; nothing of that set sits at 0x54 and 0x55.
constexpr std::uint8_t kLastSameCode = 0x58;
constexpr bool IsSameAsLinuxKey(unsigned code) { return code >= 0x01 && code <= kLastSameCode && code != 0x54 && code != 0x55; }

// The keys whose keyboard code is not their Linux key: the extended keys
// (0x80 and above) and the keys PC keyboards added after the first set.
constexpr KeyCodePair kOtherKeys[] = {
    {0x9C, KEY_KPENTER},  {0x9D, KEY_RIGHTCTRL}, {0xB5, KEY_KPSLASH}, {0xB7, KEY_SYSRQ},
    {0xB8, KEY_RIGHTALT}, {0xC5, KEY_PAUSE},     {0xC7, KEY_HOME},    {0xC8, KEY_UP},
    {0xC9, KEY_PAGEUP},   {0xCB, KEY_LEFT},      {0xCD, KEY_RIGHT},   {0xCF, KEY_END},
    {0xD0, KEY_DOWN},     {0xD1, KEY_PAGEDOWN},  {0xD2, KEY_INSERT},  {0xD3, KEY_DELETE},
    {0xDB, KEY_LEFTMETA}, {0xDC, KEY_RIGHTMETA}, {0xDD, KEY_COMPOSE},
    {0x64, KEY_F13}, {0x65, KEY_F14}, {0x66, KEY_F15}, {0x67, KEY_F16}, {0x68, KEY_F17}, {0x69, KEY_F18},
    {0x6A, KEY_F19}, {0x6B, KEY_F20}, {0x6C, KEY_F21}, {0x6D, KEY_F22}, {0x6E, KEY_F23}, {0x76, KEY_F24},
    {0x70, KEY_KATAKANAHIRAGANA}, {0x73, KEY_RO}, {0x79, KEY_HENKAN}, {0x7B, KEY_MUHENKAN}, {0x7D, KEY_YEN},
    {0x7E, KEY_KPCOMMA}, {0x8D, KEY_KPEQUAL}, {0xB3, KEY_KPJPCOMMA},
    {0x90, KEY_PREVIOUSSONG}, {0x99, KEY_NEXTSONG}, {0xA0, KEY_MUTE}, {0xA1, KEY_CALC}, {0xA2, KEY_PLAYPAUSE},
    {0xA4, KEY_STOPCD}, {0xAE, KEY_VOLUMEDOWN}, {0xB0, KEY_VOLUMEUP}, {0xB2, KEY_HOMEPAGE}, {0xDE, KEY_POWER},
    {0xDF, KEY_SLEEP}, {0xE3, KEY_WAKEUP}, {0xE5, KEY_SEARCH}, {0xE6, KEY_BOOKMARKS}, {0xE7, KEY_REFRESH},
    {0xE8, KEY_STOP}, {0xE9, KEY_FORWARD}, {0xEA, KEY_BACK}, {0xEB, KEY_COMPUTER}, {0xEC, KEY_MAIL},
    {0xED, KEY_MEDIA},
};

struct Tables {
  std::array<std::uint16_t, 256> to_linux{};
  std::array<std::uint8_t, KEY_MAX + 1> to_keyboard{};
};

constexpr Tables BuildTables() {
  Tables t{};
  const auto add = [&t](std::uint8_t code, std::uint16_t key) {
    t.to_linux[code] = key;
    t.to_keyboard[key] = code;
  };
  for (unsigned code = 0; code <= kLastSameCode; ++code) {
    if (IsSameAsLinuxKey(code)) add(static_cast<std::uint8_t>(code), static_cast<std::uint16_t>(code));
  }
  for (const KeyCodePair& p : kOtherKeys) add(p.keyboard_code, p.linux_key);
  return t;
}

constexpr Tables kTables = BuildTables();

constexpr std::size_t CountPairs() {
  std::size_t n = 0;
  for (const auto key : kTables.to_linux) n += key != 0 ? 1 : 0;
  return n;
}

constexpr auto BuildPairs() {
  std::array<KeyCodePair, CountPairs()> pairs{};
  std::size_t i = 0;
  for (unsigned code = 0; code < kTables.to_linux.size(); ++code) {
    if (kTables.to_linux[code] != 0) pairs[i++] = {static_cast<std::uint8_t>(code), kTables.to_linux[code]};
  }
  return pairs;
}

constexpr auto kPairs = BuildPairs();

// Both directions agree only when no code and no key was given twice.
constexpr bool OneToOne() {
  for (const KeyCodePair& p : kPairs) {
    if (kTables.to_keyboard[p.linux_key] != p.keyboard_code) return false;
  }
  return true;
}
static_assert(OneToOne());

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

std::optional<std::uint16_t> LinuxButtonFor(core::MouseButton button) {
  const auto index = static_cast<std::size_t>(button);
  if (index >= kMouseButtonCodes.size()) return std::nullopt;
  return kMouseButtonCodes[index];
}

std::optional<std::uint16_t> LinuxCodeFor(const core::OutputTarget& target) {
  if (const auto* key = std::get_if<core::KeyboardKey>(&target)) return LinuxKeyForKeyboardCode(key->code);
  return LinuxButtonFor(std::get<core::MouseButton>(target));
}

}  // namespace pivrel::platform::gnu_linux
