// The relay engine: one tick reads the controller once and, on the edges of
// the bound button, plays the radio sound and emits the bound key's or mouse
// button's press or release.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/EventSink.h"
#include "platform/SoundPlayer.h"
#include "relay/AppState.h"
#include "relay/Notices.h"

namespace pivrel::relay {

inline constexpr const char* kPressSound = "mikestart.wav";
inline constexpr const char* kReleaseSound = "mikestop.wav";
inline constexpr const char* kGetStateFailedLine = "Error: failed to get state";

class RelayEngine {
 public:
  // All references must outlive the engine. The engine reads the shared
  // state at each emission and never writes it.
  RelayEngine(AppState& state, platform::EventSink& sink, platform::SoundPlayer& sound, TaskMonitor& log);

  // One tick (every 33 ms while the relay is bound). Does nothing without a
  // controller. A failed poll acquires the controller and ends the tick; a
  // failed read logs a line; a controller that is gone releases what is held.
  void PollBoundButton();

  // Releases at once what the last press pressed, with the release sound
  // when sounds are on; nothing when no press is outstanding. For "Unbind",
  // closing the program and a lost controller: no key is ever left down.
  void ReleaseHeld();

  // True from the emitted press until its release.
  bool BoundHeld() const { return held_.has_value(); }

 private:
  // What a press sent, so that its release goes to the same key or button
  // even when the binding changed in between.
  struct EmittedPress {
    bool keyboard;
    std::uint8_t virtual_key;
    std::uint8_t scan_code;
    std::uint32_t mouse_up_flags;
    std::uint32_t mouse_data;
  };

  void EmitPress();
  void OnDeviceResult(const platform::DiResult& result);

  AppState& state_;
  platform::EventSink& sink_;
  platform::SoundPlayer& sound_;
  TaskMonitor& log_;
  std::optional<EmittedPress> held_;
};

}  // namespace pivrel::relay
