// The relay's presses and releases through the system's synthetic keyboard
// and mouse event calls (keybd_event, mouse_event), delivered to whatever
// has the focus as if typed or clicked.
#pragma once

#include <cstdint>

#include "core/ports/Output.h"

namespace pivrel::platform::windows {

// The mouse event flags and data of a button's press and release.
struct MouseEventParameters {
  std::uint32_t down_flags;
  std::uint32_t up_flags;
  std::uint32_t data;  // names the extra button
};
MouseEventParameters MouseEventFor(core::MouseButton button);

class SyntheticInput final : public core::Output {
 public:
  // A key goes with the table's virtual key and its keyboard code as the
  // scan byte, never flagged as extended; a mouse button at the pointer's
  // position, without movement. The calls report nothing to look at.
  void Press(const core::OutputTarget& target) override;
  void Release(const core::OutputTarget& target) override;
};

}  // namespace pivrel::platform::windows
