// The keys and mouse buttons held in the program's own windows, as the
// windows report them. The system keyboard and mouse devices OR this into
// what they read from event nodes, so a capture works where no keyboard or
// mouse node is readable (the usual case for a desktop user).
//
// The app creates one, hands it to MakeEvdevInputRootFactory and to its
// windows; both keep a shared reference. UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/DeviceLayer.h"
#include "platform/WindowInputFeed.h"

namespace pivrel::platform::native {

constexpr std::size_t kWindowMouseButtons = 5;

class WindowInputState final : public WindowInputFeed {
 public:
  // A key without a keyboard code is ignored.
  void KeyFromWindow(std::uint32_t native_scan_code, bool down) override;
  // An index outside 0..4 is ignored.
  void MouseButtonFromWindow(int index, bool down) override;
  void WindowFocusLost() override;

  // One byte per keyboard code, kPressedBit for a held key.
  const std::array<std::uint8_t, kKeyboardStateSize>& Keys() const { return keys_; }
  // Left, right, middle, first extra, second extra; kPressedBit when held.
  const std::array<std::uint8_t, kWindowMouseButtons>& MouseButtons() const { return mouse_; }

 private:
  std::array<std::uint8_t, kKeyboardStateSize> keys_{};
  std::array<std::uint8_t, kWindowMouseButtons> mouse_{};
};

}  // namespace pivrel::platform::native
