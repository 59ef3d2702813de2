// The microphone gate's rules: while armed the source is muted except while
// the bound button is held; every end of a hold closes it at once, before a
// disarm gives the source its earlier state back. The session decides when
// it is armed and held; this class turns the changes into the microphone's
// commands, each given once.
#pragma once

#include "core/ports/Microphone.h"

namespace pivrel::core {

class MicrophoneGate {
 public:
  // `microphone` must outlive the gate.
  explicit MicrophoneGate(Microphone& microphone) : microphone_(microphone) {}

  // Brings the microphone to `armed` and, while armed, open exactly while
  // `held`. A close always comes before a disarm, an arm before an open.
  void Follow(bool armed, bool held);

  bool Armed() const { return armed_; }
  // The source is open (the gate let it be heard).
  bool Open() const { return open_; }

 private:
  Microphone& microphone_;
  bool armed_ = false;
  bool open_ = false;
};

}  // namespace pivrel::core
