#include "core/MicrophoneGate.h"

namespace pivrel::core {

void MicrophoneGate::Follow(bool armed, bool held) {
  const bool open = armed && held;
  if (open_ && !open) {
    microphone_.SetOpen(false);
    open_ = false;
  }
  if (armed_ && !armed) {
    microphone_.Disarm();
    armed_ = false;
  }
  if (!armed_ && armed) {
    microphone_.Arm();
    armed_ = true;
  }
  if (!open_ && open) {
    microphone_.SetOpen(true);
    open_ = true;
  }
}

}  // namespace pivrel::core
