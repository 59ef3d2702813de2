// The microphone gate is not available on Windows yet: the program offers
// no menu item for it, and this microphone does nothing when the session
// arms, opens or disarms it (a "Microphone gate" value set by hand changes
// nothing). Muting the default capture endpoint through the Core Audio
// endpoint volume is the way to add it.
#pragma once

#include "core/ports/Microphone.h"

namespace pivrel::platform::windows {

class NoMicrophone final : public core::Microphone {
 public:
  void Arm() override {}
  void SetOpen(bool) override {}
  void Disarm() override {}
};

}  // namespace pivrel::platform::windows
