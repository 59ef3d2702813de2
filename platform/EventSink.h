// Where the relay's synthetic key and mouse-button events go: a virtual input
// device, the X server, or a recorder in tests.
#pragma once

#include <cstdint>

namespace pivrel::platform {

// Key event flag: the release. The press has no flag.
constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;

// Mouse event flags; a press and its release use the matching pair.
constexpr std::uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr std::uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
constexpr std::uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr std::uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr std::uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr std::uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr std::uint32_t MOUSEEVENTF_XDOWN = 0x0080;
constexpr std::uint32_t MOUSEEVENTF_XUP = 0x0100;
// Data word of the X events: which extra button.
constexpr std::uint32_t XBUTTON1 = 1;
constexpr std::uint32_t XBUTTON2 = 2;

// Delivers synthetic input to whatever application has the focus.
// Implementations send a complete report per call (event plus sync) and
// never block; failures are theirs to report once, not the caller's.
class EventSink {
 public:
  virtual ~EventSink() = default;

  // A key press (flags 0) or release (flags KEYEVENTF_KEYUP). `scan_code` is
  // the keyboard code (the index in the 256-byte keyboard state) and decides
  // which key is sent; `virtual_key` is carried for sinks that want it.
  virtual void KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) = 0;
  // A mouse-button press or release named by the MOUSEEVENTF_* flags, with
  // the XBUTTON data word for the extra buttons. Never moves the pointer.
  virtual void MouseEvent(std::uint32_t flags, std::uint32_t data) = 0;
};

}  // namespace pivrel::platform
