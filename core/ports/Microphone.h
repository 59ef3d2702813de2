// The sound server's microphone, as the gate needs it: the default input
// source muted while the gate is armed, opened only while the bound button
// is held, and given back as it was when the gate is disarmed.
// Implementations: platform/linux (the sound server through libpulse),
// platform/fake (a recorder).
#pragma once

#include <string>

namespace pivrel::core {

// Commands come from the user-interface thread, never block and never
// throw; the implementation carries them out in order, as soon as the sound
// server can be reached.
class Microphone {
 public:
  virtual ~Microphone() = default;
  // Remembers the default source's mute state and mutes it. From now on the
  // gate follows the default source: when it changes, the old one gets its
  // state back and the new one is remembered and gated.
  virtual void Arm() = 0;
  // Opens (unmutes) or closes (mutes) the gated source. Only while armed.
  virtual void SetOpen(bool open) = 0;
  // Closes, then gives the gated source its remembered state back.
  virtual void Disarm() = 0;
};

// A source the gate works on: its name on the server and how the server
// describes it to people ("Built-in Audio Analog Stereo").
struct GatedSource {
  std::string name;
  std::string description;
  friend bool operator==(const GatedSource&, const GatedSource&) = default;
};

// What the microphone tells back, on the user-interface thread.
class MicrophoneListener {
 public:
  virtual ~MicrophoneListener() = default;
  // The gate armed on `source`, or followed the default source to it.
  virtual void SourceGated(const GatedSource& source) = 0;
  // The sound server cannot be reached while the gate needs it; told once
  // until it can be reached again. `reason` is the library's own words.
  virtual void ServerUnreachable(const std::string& reason) = 0;
};

}  // namespace pivrel::core
