#include "platform/linux/WindowInputState.h"

#include "platform/linux/KeyCodes.h"

namespace pivrel::platform::gnu_linux {

void WindowInputState::KeyFromWindow(std::uint32_t native_scan_code, bool down) {
  if (const auto code = KeyboardCodeForNativeScanCode(native_scan_code)) held_.keys.set(*code, down);
}

void WindowInputState::MouseButtonFromWindow(int index, bool down) {
  if (index < 0 || static_cast<std::size_t>(index) >= held_.mouse_buttons.size()) return;
  held_.mouse_buttons.set(static_cast<std::size_t>(index), down);
}

void WindowInputState::WindowFocusLost() { held_ = {}; }

}  // namespace pivrel::platform::gnu_linux
