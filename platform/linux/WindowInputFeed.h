// Keys and mouse buttons that reach the program's own windows. Where no
// keyboard or mouse event node is readable (the usual case on a desktop),
// the system keyboard and mouse report these instead, so a capture still
// sees what the user presses while a Pivrel window has the focus.
#pragma once

#include <cstdint>

namespace pivrel::platform::gnu_linux {

class WindowInputFeed {
 public:
  virtual ~WindowInputFeed() = default;

  // A key went down or up in a window; `native_scan_code` is the window
  // system's key code as the key event carries it (Linux key code + 8).
  virtual void KeyFromWindow(std::uint32_t native_scan_code, bool down) = 0;
  // Mouse button 0..4 (left, right, middle, first extra, second extra).
  virtual void MouseButtonFromWindow(int index, bool down) = 0;
  // The windows lost the focus: nothing they reported is known to be held.
  virtual void WindowFocusLost() = 0;
};

}  // namespace pivrel::platform::gnu_linux
