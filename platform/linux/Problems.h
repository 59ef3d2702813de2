// What can go wrong in the Linux platform, as typed values with their
// context. The platform never words them; the front end does.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace pivrel::platform::gnu_linux {

// A system call or library call that failed: what it was about, the call
// and its errno (0 when the call reports none), and extra words when errno
// says nothing.
struct SystemFailure {
  std::string subject;  // "/dev/uinput", "X display :0", "/dev/input/event5"
  std::string call;     // "open", "XOpenDisplay"; may be empty
  int error_number = 0;
  std::string detail;   // "no XTEST extension"
  friend bool operator==(const SystemFailure&, const SystemFailure&) = default;
};

enum class OutputMethod { VirtualDevice, XTest, None };

// Problems met while running, each told once by the part that met it.

// Output stopped working: the method's first failure after start-up.
struct OutputFailed {
  OutputMethod method;
  SystemFailure failure;
};
// A radio sound file is in none of the searched directories (once per file).
struct SoundNotFound {
  std::string file;
  std::vector<std::filesystem::path> searched;
};
// The file was found but cannot be played (once per file).
struct SoundNotPlayable {
  std::string file;
  std::filesystem::path path;
  std::string reason;
};
// No sound output at all (once).
struct SoundOutputMissing {
  std::string reason;
};
// A sound name that would reach outside the sound directories (once per name).
struct SoundNameRefused {
  std::string file;
};
// The microphone gate's state file cannot be written or removed (once each):
// a crash would then not give the source back, or would give it back again.
struct MicrophoneStateNotKept {
  SystemFailure failure;
};
using PlatformProblem = std::variant<OutputFailed, SoundNotFound, SoundNotPlayable, SoundOutputMissing, SoundNameRefused,
                                     MicrophoneStateNotKept>;

// Told each problem as it happens, on the user-interface thread. May be empty: problems are then dropped.
using ProblemSink = std::function<void(const PlatformProblem&)>;

}  // namespace pivrel::platform::gnu_linux
