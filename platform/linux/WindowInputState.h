// The keys and mouse buttons held in the program's own windows, as the
// windows report them. The system keyboard and mouse OR this into what they
// read from event nodes, so a capture works where no keyboard or mouse node
// is readable (the usual case for a desktop user).
//
// The platform makes one and hands it to the windows as their
// WindowInputFeed; both keep a shared reference. UI thread only.
#pragma once

#include <cstdint>

#include "core/ports/InputDevices.h"
#include "platform/linux/WindowInputFeed.h"

namespace pivrel::platform::gnu_linux {

class WindowInputState final : public WindowInputFeed {
 public:
  // A key without a keyboard code is ignored.
  void KeyFromWindow(std::uint32_t native_scan_code, bool down) override;
  // An index outside 0..4 is ignored.
  void MouseButtonFromWindow(int index, bool down) override;
  void WindowFocusLost() override;

  const core::HeldInput& Held() const { return held_; }

 private:
  core::HeldInput held_;
};

}  // namespace pivrel::platform::gnu_linux
