// Plays the short radio sounds.
#pragma once

#include <string_view>

namespace pivrel::platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // Starts playing the named sound file (a bare name such as "mikestart.wav",
  // looked up by the implementation) and returns at once. A missing file or
  // no sound output is not the caller's concern: nothing else changes.
  virtual void PlayAsync(std::string_view file_name) = 0;
};

}  // namespace pivrel::platform
