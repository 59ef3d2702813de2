// The radio sounds played through a real sound server and recorded back.
//
// The test starts a private audio stack (tests/support/AudioStack.h), records
// its null sink's monitor, plays through CanberraSound and looks in the
// recording for a burst of about the played file's length.
//
// If the stack cannot start, every test fails and says why.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/CanberraSound.h"
#include "platform/linux/SoundSearch.h"
#include "support/AudioStack.h"
#include "tools/WavFile.h"

namespace pivrel::platform::gnu_linux {
namespace {

namespace fs = std::filesystem;
using pivrel::testing::AudioStack;
using pivrel::testing::Burst;
using pivrel::testing::FindBursts;
using pivrel::testing::kFavoured;
using pivrel::testing::kLengthTolerance;
using pivrel::testing::kRecordRate;
using pivrel::testing::OneBurstOf;
using pivrel::testing::Recording;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long to go on recording after a sound should have ended: the server
// starts a sound at its next cycle.
constexpr double kAfterSound = 0.5;

// The one burst in the sound file `name` as the player would find it.
std::optional<Burst> FileBurst(const std::vector<fs::path>& dirs, const std::string& name) {
  const auto path = FindSoundFile(name, dirs);
  if (!path) return std::nullopt;
  return OneBurstOf(*path);
}

// The problems a player told, each as the kind of problem and its file.
using Told = std::vector<std::string>;
ProblemSink Recorder(Told* told) {
  return [told](const PlatformProblem& problem) {
    struct Visitor {
      std::string operator()(const OutputFailed&) const { return "output failed"; }
      std::string operator()(const SoundNotFound& p) const { return "not found " + p.file; }
      std::string operator()(const SoundNotPlayable& p) const {
        return "not playable " + p.path.string() + ": " + p.reason;
      }
      std::string operator()(const SoundOutputMissing& p) const { return "no output: " + p.reason; }
      std::string operator()(const SoundNameRefused& p) const { return "refused " + p.file; }
      std::string operator()(const MicrophoneStateNotKept&) const { return "microphone state"; }
    };
    told->push_back(std::visit(Visitor{}, problem));
  };
}

// ---- Tests ----------------------------------------------------------------

class SoundPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stack_ = new AudioStack;
    if (!stack_->Start()) return;
    // libpulse in this process: our server, our sink, and nothing written
    // into the user's home.
    for (const std::string& entry : stack_->ClientEnv()) {
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    // Inherited by libpulse's thread, started later by each player.
    setpriority(PRIO_PROCESS, 0, kFavoured);
  }
  static void TearDownTestSuite() {
    stack_->Stop();
    delete stack_;
    stack_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(stack_->Error().empty()) << stack_->Error();
    fixtures_ = stack_->Dir() / "fixtures";
    // The build tree's default sounds: the test runs in the executable's
    // directory of pivrel, where the build puts them.
    defaults_ = DefaultSoundSearchDirectories();
    ASSERT_TRUE(FindSoundFile("mikestart.wav", defaults_))
        << "no mikestart.wav in the search path; run this in the build's app directory (ctest does)";
  }

  // The fixture directory first, then the default search.
  CanberraSoundOptions Options(Told* told) {
    CanberraSoundOptions options{.search_directories = {fixtures_}, .driver = "pulse", .on_problem = Recorder(told)};
    options.search_directories.insert(options.search_directories.end(), defaults_.begin(), defaults_.end());
    return options;
  }

  // A steady tone, loud enough to be one burst from end to end.
  void WriteTone(const std::string& name, double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRecordRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int16_t>(i % 48 < 24 ? 4000 : -4000);  // 1 kHz square
    }
    std::string error;
    ASSERT_TRUE(tools::WriteMonoWav(fixtures_ / name, kRecordRate, samples, error)) << error;
  }

  static void ExpectOneBurstLike(const std::vector<Burst>& bursts, double length) {
    ASSERT_EQ(bursts.size(), 1u) << pivrel::testing::DescribeBursts(bursts) << ", expected one of " << length << " s";
    EXPECT_NEAR(bursts[0].length, length, kLengthTolerance) << pivrel::testing::DescribeBursts(bursts);
  }

  static AudioStack* stack_;
  fs::path fixtures_;
  std::vector<fs::path> defaults_;
};

AudioStack* SoundPlayback::stack_ = nullptr;

TEST_F(SoundPlayback, EachDefaultSoundIsHeardForItsLength) {
  for (const char* name : {"mikestart.wav", "mikestop.wav"}) {
    SCOPED_TRACE(name);
    const auto expected = FileBurst(defaults_, name);
    ASSERT_TRUE(expected) << name << " is missing or not one burst of sound";

    Recording recording;
    std::string error;
    ASSERT_TRUE(recording.Start(*stack_, name, error)) << error;
    Told told;
    {
      // What the program uses: the default search and backend.
      CanberraSound player({.search_directories = DefaultSoundSearchDirectories(), .driver = {},
                            .on_problem = Recorder(&told)});
      player.PlayFile(name);
      std::this_thread::sleep_for(std::chrono::duration<double>(expected->length + kAfterSound));
    }
    EXPECT_EQ(told, Told{});
    const auto wav = recording.Finish(kAfterSound, error);
    ASSERT_TRUE(wav) << error;
    ExpectOneBurstLike(FindBursts(*wav), expected->length);
  }
}

TEST_F(SoundPlayback, SoundsOverlapAndPlayingReturnsBeforeTheSoundEnds) {
  constexpr double kLong = 0.8;
  WriteTone("long.wav", kLong);
  Recording recording;
  std::string error;
  ASSERT_TRUE(recording.Start(*stack_, "overlap", error)) << error;
  Told told;
  {
    CanberraSound player(Options(&told));
    const auto before = Clock::now();
    player.PlayFile("long.wav");
    EXPECT_LT(Clock::now() - before, 300ms) << "PlayFile waited for the sound";
    std::this_thread::sleep_for(100ms);
    // A second sound must not cut the first one short.
    player.Play(core::RadioSound::Start);
    std::this_thread::sleep_for(std::chrono::duration<double>(kLong + kAfterSound));
  }
  EXPECT_EQ(told, Told{});
  const auto wav = recording.Finish(kAfterSound, error);
  ASSERT_TRUE(wav) << error;
  ExpectOneBurstLike(FindBursts(*wav), kLong);
}

TEST_F(SoundPlayback, AFileProblemIsToldOnceAndChangesNothing) {
  std::ofstream(fixtures_ / "corrupt.wav") << "this is no sound";
  struct Case {
    const char* play;
    std::string told;
  };
  const Case cases[] = {
      {"nosuch.wav", "not found nosuch.wav"},
      {"corrupt.wav", "not playable " + (fixtures_ / "corrupt.wav").string() + ": File or data corrupt"},
  };
  const auto expected = FileBurst(defaults_, "mikestop.wav");
  ASSERT_TRUE(expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.play);
    Recording recording;
    std::string error;
    ASSERT_TRUE(recording.Start(*stack_, std::string("problem-") + c.play, error)) << error;
    Told told;
    {
      CanberraSound player(Options(&told));
      for (int i = 0; i < 3; ++i) player.PlayFile(c.play);
      player.Play(core::RadioSound::Stop);
      std::this_thread::sleep_for(std::chrono::duration<double>(expected->length + kAfterSound));
    }
    EXPECT_EQ(told, Told{c.told});
    const auto wav = recording.Finish(kAfterSound, error);
    ASSERT_TRUE(wav) << error;
    ExpectOneBurstLike(FindBursts(*wav), expected->length);
  }
}

// The release sound of a closing program is heard to its end.
TEST_F(SoundPlayback, DestroyingThePlayerLetsItsSoundFinish) {
  const auto expected = FileBurst(defaults_, "mikestop.wav");
  ASSERT_TRUE(expected);
  Recording recording;
  std::string error;
  ASSERT_TRUE(recording.Start(*stack_, "closing", error)) << error;
  Told told;
  {
    CanberraSound player(Options(&told));
    player.Play(core::RadioSound::Stop);
  }
  EXPECT_EQ(told, Told{});
  const auto wav = recording.Finish(2 * kAfterSound, error);
  ASSERT_TRUE(wav) << error;
  ExpectOneBurstLike(FindBursts(*wav), expected->length);
}

// A sound server that starts after the program (or restarts) is used as soon
// as it is there; while it is away, that is told once.
TEST_F(SoundPlayback, ASoundServerThatComesLaterIsUsed) {
  const auto expected = FileBurst(defaults_, "mikestart.wav");
  ASSERT_TRUE(expected);
  stack_->StopPulseServer();
  Told told;
  CanberraSound player(Options(&told));
  player.Play(core::RadioSound::Start);
  player.Play(core::RadioSound::Start);
  EXPECT_EQ(told, Told{"no output: Not available"});

  ASSERT_TRUE(stack_->StartPulseServer()) << stack_->Error();
  Recording recording;
  std::string error;
  ASSERT_TRUE(recording.Start(*stack_, "later", error)) << error;
  player.Play(core::RadioSound::Start);
  const auto wav = recording.Finish(expected->length + 2 * kAfterSound, error);
  ASSERT_TRUE(wav) << error;
  ExpectOneBurstLike(FindBursts(*wav), expected->length);
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
