// The real sound player: plays the radio sounds through libcanberra, which
// hands them to the desktop's sound server (PulseAudio or PipeWire) or to
// ALSA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SoundPlayer.h"

struct ca_context;

namespace pivrel::platform::native {

struct CanberraSoundOptions {
  // Where sounds are looked for, first hit wins (see SoundSearch.h).
  std::vector<std::filesystem::path> search_directories = {};
  // The libcanberra backend ("pulse", "alsa"); empty lets libcanberra choose
  // (it also honours $CANBERRA_DRIVER).
  std::string driver = {};
  // Told each problem once, as it happens, on the thread that called
  // PlayAsync (for the task monitor). May be empty.
  std::function<void(std::string_view)> on_problem = {};
};

// Owns one libcanberra context for its whole life. Everything runs on the
// caller's thread except libcanberra's own backend thread.
//
// Problems (a sound not found, a file that cannot be played, no sound output)
// change nothing else: PlayAsync still returns at once and never throws. Each
// kind of problem is reported once per player: "not found" and "cannot
// play" once per file name, "no sound output" once in all. A press every few
// seconds therefore never floods the task monitor.
class CanberraSoundPlayer final : public SoundPlayer {
 public:
  // Searches DefaultSoundSearchDirectories().
  CanberraSoundPlayer();
  explicit CanberraSoundPlayer(CanberraSoundOptions options);
  // Waits up to kDrainLimitMs for sounds still playing (the release sound when
  // the program closes), then stops them.
  ~CanberraSoundPlayer() override;

  CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
  CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

  // Looks `file_name` up and starts it. Returns once the sound server has
  // taken the sound (a local round trip, a few milliseconds), not when it
  // ends; sounds overlap, none cancels another. A name with a '/' is refused
  // as a problem.
  void PlayAsync(std::string_view file_name) noexcept override;

  // The last problem reported ("sound: mikestart.wav not found (...)"), or
  // empty. Kept after later plays succeed.
  const std::string& LastProblem() const { return last_problem_; }

  static constexpr int kDrainLimitMs = 500;

 private:
  struct InFlight;
  struct ContextDeleter {
    void operator()(ca_context* context) const;
  };

  void Report(const std::string& key, std::string text);

  CanberraSoundOptions options_;
  std::string last_problem_;
  std::set<std::string> reported_;  // keys of the problems told already
  std::uint32_t next_id_ = 1;
  // Declared before the context: destroying the context calls the finish
  // callback of every sound it cancels, which touches this.
  std::unique_ptr<InFlight> in_flight_;
  std::unique_ptr<ca_context, ContextDeleter> context_;
  int create_error_ = 0;  // libcanberra's error when the context could not be made
};

}  // namespace pivrel::platform::native
