// The microphone gate's source on the user's sound server, through libpulse
// (PulseAudio, and PipeWire through pipewire-pulse). libpulse runs its own
// thread (a threaded main loop) and the state file is written on another;
// the commands only queue requests and never wait for the server or the
// disk, so the user-interface thread is never blocked.
//
// While armed it gates the server's default source and follows it when it
// changes (the old source gets its state back first). When the server goes
// away it says so once, reconnects with a growing delay (nothing runs while
// it is connected or not needed), and applies the gate's state again. The
// gated source and its earlier state are kept in a state file while armed;
// a file left by a run that was killed is given back first thing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/ports/Microphone.h"
#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

struct PulseMicrophoneOptions {
  // The state file (see GateStateFile.h); empty: nothing is remembered.
  std::filesystem::path state_file;
  // The server; empty: libpulse's default ($PULSE_SERVER, the user's).
  std::string server;
  // Told on the user-interface thread; may be null, else must outlive the
  // microphone.
  core::MicrophoneListener* listener = nullptr;
  // A state file that cannot be written or removed (once each), on the
  // user-interface thread. May be empty.
  ProblemSink on_problem;
};

class PulseMicrophone final : public core::Microphone {
 public:
  // Needs the application object (news come back through its event loop).
  // Connects at once only when a state file must be given back.
  explicit PulseMicrophone(PulseMicrophoneOptions options);
  // Disarms, then waits up to kExitWaitMs for the server to take the
  // source's earlier state back, and disconnects.
  ~PulseMicrophone() override;

  PulseMicrophone(const PulseMicrophone&) = delete;
  PulseMicrophone& operator=(const PulseMicrophone&) = delete;

  void Arm() override;
  void SetOpen(bool open) override;
  void Disarm() override;

  static constexpr int kExitWaitMs = 1000;
  // Reconnecting waits this long first, doubling up to kLongestRetryMs.
  static constexpr int kFirstRetryMs = 100;
  static constexpr int kLongestRetryMs = 2000;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace pivrel::platform::gnu_linux
