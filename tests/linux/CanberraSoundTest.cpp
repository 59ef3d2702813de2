// The player where there is no sound server: every problem is told once, as
// a typed value, and nothing else changes. Playback itself is tested against
// a real sound server in SoundPlaybackTest.cpp.
#include "platform/linux/CanberraSound.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::platform::gnu_linux {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// One line per problem, so that a whole sequence compares at once.
std::string Summary(const PlatformProblem& problem) {
  struct Visitor {
    std::string operator()(const OutputFailed&) const { return "output failed"; }
    std::string operator()(const SoundNotFound& p) const {
      std::string text = "not found " + p.file + " in";
      for (const auto& dir : p.searched) text += " " + dir.string();
      return text;
    }
    std::string operator()(const SoundNotPlayable& p) const {
      return "not playable " + p.file + " at " + p.path.string() + ": " + p.reason;
    }
    std::string operator()(const SoundOutputMissing& p) const { return "no output: " + p.reason; }
    std::string operator()(const SoundNameRefused& p) const { return "refused " + p.file; }
    std::string operator()(const MicrophoneStateNotKept&) const { return "microphone state"; }
  };
  return std::visit(Visitor{}, problem);
}

class CanberraWithoutServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pivrel-canberra-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "mikestart.wav") << "RIFF";
    // A socket path where nothing listens; the pulse backend is forced so
    // that a sound card on the machine cannot play instead.
    server_.emplace("PULSE_SERVER", "unix:" + (dir_ / "no-server").string());
  }
  void TearDown() override {
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  CanberraSoundOptions Options() {
    return {.search_directories = {dir_}, .driver = "pulse",
            .on_problem = [this](const PlatformProblem& p) { told_.push_back(Summary(p)); }};
  }

  fs::path dir_;
  std::optional<ScopedEnv> server_;
  std::vector<std::string> told_;
};

TEST_F(CanberraWithoutServer, EachProblemIsToldOnceAndPlayingGoesOn) {
  const std::string no_output = "no output: Not available";
  const std::string missing = "not found nosuch.wav in " + dir_.string();
  const std::string missing_other = "not found other.wav in " + dir_.string();
  const std::string bad_name = "refused ../mikestart.wav";
  struct Step {
    const char* play;
    std::vector<std::string> told;  // by this play
  };
  const Step steps[] = {
      {"nosuch.wav", {missing}},
      {"mikestart.wav", {no_output}},
      {"nosuch.wav", {}},
      {"mikestart.wav", {}},
      {"../mikestart.wav", {bad_name}},
      {"other.wav", {missing_other}},
      {"mikestart.wav", {}},
      {"../mikestart.wav", {}},
  };

  CanberraSound player(Options());
  const auto started = std::chrono::steady_clock::now();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.play);
    told_.clear();
    player.PlayFile(step.play);
    EXPECT_EQ(told_, step.told);
  }
  // Nothing waits for a server that is not there.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(CanberraWithoutServer, TheRadioSoundsAreLookedUpByTheirFileNames) {
  CanberraSound player(Options());
  player.Play(core::RadioSound::Start);  // found, then no output
  player.Play(core::RadioSound::Stop);   // not there
  EXPECT_EQ(told_, (std::vector<std::string>{"no output: Not available", "not found mikestop.wav in " + dir_.string()}));
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
