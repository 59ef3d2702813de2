// The radio sounds played through libcanberra, which hands them to the
// desktop's sound server (PulseAudio or PipeWire) or to ALSA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/Sound.h"
#include "platform/linux/Problems.h"

struct ca_context;

namespace pivrel::platform::gnu_linux {

struct CanberraSoundOptions {
  // Where sounds are looked for, first hit wins (see SoundSearch.h).
  std::vector<std::filesystem::path> search_directories = {};
  // The libcanberra backend ("pulse", "alsa"); empty lets libcanberra choose
  // (it also honours $CANBERRA_DRIVER).
  std::string driver = {};
  // Told each problem once, as it happens, on the thread that called Play.
  ProblemSink on_problem = {};
};

// Owns one libcanberra context for its whole life. Everything runs on the
// caller's thread except libcanberra's own backend thread.
//
// Problems (a sound not found, a file that cannot be played, no sound output)
// change nothing else: playing still returns at once and never throws. Each
// is told once per player: SoundNotFound, SoundNotPlayable and
// SoundNameRefused once per file name, SoundOutputMissing once in all. A
// press every few seconds therefore never floods the task monitor.
class CanberraSound final : public core::Sound {
 public:
  explicit CanberraSound(CanberraSoundOptions options);
  // Waits up to kDrainLimitMs for sounds still playing (the release sound when
  // the program closes), then stops them.
  ~CanberraSound() override;

  CanberraSound(const CanberraSound&) = delete;
  CanberraSound& operator=(const CanberraSound&) = delete;

  // PlayFile(core::SoundFileName(sound)).
  void Play(core::RadioSound sound) override;

  // Looks `file_name` up and starts it. Returns once the sound server has
  // taken the sound (a local round trip, a few milliseconds), not when it
  // ends; sounds overlap, none cancels another. A name that is not bare
  // (see IsBareFileName) is refused.
  void PlayFile(std::string_view file_name) noexcept;

  static constexpr int kDrainLimitMs = 500;

 private:
  struct InFlight;
  struct ContextDeleter {
    void operator()(ca_context* context) const;
  };

  // Tells `problem` unless a problem of `key` was told already.
  void Report(std::string key, PlatformProblem problem);

  CanberraSoundOptions options_;
  std::set<std::string> reported_;  // keys of the problems told already
  std::uint32_t next_id_ = 1;
  // Declared before the context: destroying the context calls the finish
  // callback of every sound it cancels, which touches this.
  std::unique_ptr<InFlight> in_flight_;
  std::unique_ptr<ca_context, ContextDeleter> context_;
  int create_error_ = 0;  // libcanberra's error when the context could not be made
};

}  // namespace pivrel::platform::gnu_linux
