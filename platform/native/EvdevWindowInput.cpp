#include "platform/native/EvdevWindowInput.h"

#include "platform/native/KeyCodeMap.h"

namespace pivrel::platform::native {

void WindowInputState::KeyFromWindow(std::uint32_t native_scan_code, bool down) {
  if (const auto code = KeyboardCodeForNativeScanCode(native_scan_code)) keys_[*code] = down ? kPressedBit : 0;
}

void WindowInputState::MouseButtonFromWindow(int index, bool down) {
  if (index < 0 || static_cast<std::size_t>(index) >= mouse_.size()) return;
  mouse_[static_cast<std::size_t>(index)] = down ? kPressedBit : 0;
}

void WindowInputState::WindowFocusLost() {
  keys_.fill(0);
  mouse_.fill(0);
}

}  // namespace pivrel::platform::native
