#include "platform/windows/SyntheticInput.h"

#include <windows.h>

#include <variant>

namespace pivrel::platform::windows {

namespace {

void Send(const core::OutputTarget& target, bool press) {
  if (const auto* key = std::get_if<core::KeyboardKey>(&target)) {
    keybd_event(key->virtual_key, key->code, press ? 0 : KEYEVENTF_KEYUP, 0);
    return;
  }
  const MouseEventParameters mouse = MouseEventFor(std::get<core::MouseButton>(target));
  mouse_event(press ? mouse.down_flags : mouse.up_flags, 0, 0, mouse.data, 0);
}

}  // namespace

MouseEventParameters MouseEventFor(core::MouseButton button) {
  switch (button) {
    case core::MouseButton::Left: return {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0};
    case core::MouseButton::Right: return {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0};
    case core::MouseButton::Middle: return {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0};
    case core::MouseButton::FirstExtra: return {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1};
    case core::MouseButton::SecondExtra: return {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON2};
  }
  return {0, 0, 0};
}

void SyntheticInput::Press(const core::OutputTarget& target) { Send(target, true); }
void SyntheticInput::Release(const core::OutputTarget& target) { Send(target, false); }

}  // namespace pivrel::platform::windows
