// The two radio sounds.
#pragma once

#include <string_view>

namespace pivrel::core {

enum class RadioSound { Start, Stop };

// The sound files, found by the platform's sound search.
constexpr std::string_view SoundFileName(RadioSound sound) {
  return sound == RadioSound::Start ? "mikestart.wav" : "mikestop.wav";
}

// Starts a sound and returns at once; sounds overlap. A missing file or no
// sound output changes nothing else; the implementation tells whoever
// composed the program.
class Sound {
 public:
  virtual ~Sound() = default;
  virtual void Play(RadioSound sound) = 0;
};

}  // namespace pivrel::core
