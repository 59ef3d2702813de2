// A private audio stack for tests that must hear what is played: a session
// bus, PipeWire, WirePlumber and its PulseAudio server (what libcanberra
// talks to) under a temporary directory, with a null sink that plays into
// nothing and whose monitor can be recorded with pw-record. No sound card and
// no user session are needed; every process started is stopped at the end
// (and killed with the test if the test dies).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "tools/WavFile.h"

namespace pivrel::testing {

inline constexpr const char* kNullSink = "pivrel-null";
inline constexpr int kRecordRate = 48000;
// The recorder's main loop and a player's sound thread write and read the
// sound in time slices; on a busy machine a late one loses a slice. Both are
// favoured where that is allowed (as root, as in CI and the test VM).
inline constexpr int kFavoured = -15;
// How far a recorded burst may be from the played file's own length.
inline constexpr double kLengthTolerance = 0.025;

class AudioStack {
 public:
  // Each daemon gets up to `timeout` to open its socket (an emulated machine
  // needs far longer than a real one).
  explicit AudioStack(std::chrono::seconds timeout = std::chrono::seconds(15)) : timeout_(timeout) {}
  ~AudioStack() { Stop(); }
  AudioStack(const AudioStack&) = delete;
  AudioStack& operator=(const AudioStack&) = delete;

  // Starts the bus, PipeWire, WirePlumber and the PulseAudio server, then the
  // null sink. On failure Error() says what went wrong.
  bool Start();
  // Stops everything, last started first, and removes the directory.
  void Stop();

  // A null source named `name` (a microphone that hears nothing), which
  // outlives restarts of the PulseAudio server.
  bool CreateSource(const std::string& name);

  bool StartPulseServer();
  // Stops the PulseAudio server alone; the rest of the stack keeps running.
  void StopPulseServer();

  const std::string& Error() const { return error_; }
  const std::filesystem::path& Dir() const { return dir_; }
  std::chrono::seconds Timeout() const { return timeout_; }
  // The environment the daemons run with (bus, runtime directory, ...).
  const std::vector<std::string>& Env() const { return env_; }
  std::filesystem::path PulseSocket() const { return dir_ / "run/pulse/native"; }
  // "NAME=VALUE" entries that send a libpulse client to this stack's server
  // and null sink, without writing into the user's home.
  std::vector<std::string> ClientEnv() const;
  // How to start `args` in the stack's environment, its output going to
  // `log_name`.log in Dir(); `nice` as ChildLaunch::nice.
  ChildLaunch LaunchOf(std::vector<std::string> args, const std::string& log_name, int nice = 0) const;

 private:
  bool Fail(std::string why);
  bool StartDaemon(const std::vector<std::string>& args, const std::filesystem::path& ready_socket);
  bool CreateSink();
  bool CreateNode(const std::string& properties, const std::string& what);

  std::chrono::seconds timeout_;
  std::filesystem::path dir_;
  std::vector<std::string> env_;
  std::vector<ChildProcess> daemons_;  // the bus first
  std::string error_;
};

struct Burst {
  double start = 0;   // seconds from the beginning
  double length = 0;  // seconds
};

// Stretches of sound in `wav`: 1 ms blocks whose peak reaches a tenth of the
// loudest block, with gaps under 20 ms closed. A recording whose loudest
// block stays under 1/30 of full scale holds no sound at all.
std::vector<Burst> FindBursts(const tools::Wav& wav);

// "2 burst(s): [0.5 s, 0.15 s long] ..." for failure messages.
std::string DescribeBursts(const std::vector<Burst>& bursts);

// The one burst in the sound file `file`; nothing when it cannot be read or
// holds more or less than one.
std::optional<Burst> OneBurstOf(const std::filesystem::path& file);

// pw-record on the null sink's monitor, mono, 48 kHz.
class Recording {
 public:
  // Starts recording into the stack's directory as `name`.wav and waits
  // until sound (silence, so far) flows, so that nothing played afterwards is
  // missed.
  bool Start(const AudioStack& stack, const std::string& name, std::string& error);
  // Records `seconds` more, stops and reads the file.
  std::optional<tools::Wav> Finish(double seconds, std::string& error);

 private:
  std::filesystem::path file_;
  std::optional<ChildProcess> recorder_;
};

}  // namespace pivrel::testing
