// What can go wrong in the Windows platform while the program runs, as typed
// values with their context. The platform never words them; the front end
// does.
#pragma once

#include <functional>
#include <string>

namespace pivrel::platform::windows {

// A radio sound that PlaySound refused (missing file, no sound output);
// told once per file.
struct SoundNotPlayed {
  std::string file;  // as asked for: "mikestart.wav"
  std::string path;  // what PlaySound was given
};

// Told on the user-interface thread as it happens. May be empty.
using ProblemSink = std::function<void(const SoundNotPlayed&)>;

}  // namespace pivrel::platform::windows
