// What a key or mouse-button event of the EventSink interface becomes as
// Linux input: an EV_KEY code and its value (1 press, 0 release). Pure
// functions, shared by the uinput sink (which writes them) and the XTest
// sink (which turns the codes into X key codes and button numbers).
#pragma once

#include <linux/input-event-codes.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pivrel::platform::native {

struct KeyReport {
  std::uint16_t code;  // KEY_* or BTN_* of <linux/input-event-codes.h>
  std::int32_t value;  // 1 press, 0 release

  friend bool operator==(const KeyReport&, const KeyReport&) = default;
};

// The key of keyboard code `scan_code`, pressed for flags 0 and released for
// KEYEVENTF_KEYUP. Nothing for a code without a Linux key, or for flags
// other than those two: guessing would risk a key that is never released.
std::optional<KeyReport> KeyReportFor(std::uint8_t scan_code, std::uint32_t flags);

// The button reports of one mouse event, in the order of the flag bits
// (left down, left up, right down, right up, middle down, middle up, extra
// down, extra up). The extra-button flags apply to each XBUTTON bit of
// `data`: XBUTTON1 is BTN_SIDE, XBUTTON2 BTN_EXTRA. Flags that are not
// button flags (moves, wheel) give nothing; the sinks never move the pointer.
struct MouseReports {
  static constexpr std::size_t kCapacity = 10;
  std::array<KeyReport, kCapacity> items{};
  std::size_t size = 0;

  const KeyReport* begin() const { return items.data(); }
  const KeyReport* end() const { return items.data() + size; }
  bool empty() const { return size == 0; }
};
MouseReports MouseReportsFor(std::uint32_t flags, std::uint32_t data);

// The five mouse buttons every sink can press, left to second extra.
inline constexpr std::array<std::uint16_t, 5> kMouseButtonCodes = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE,
                                                                   BTN_EXTRA};

}  // namespace pivrel::platform::native
