// The player where there is no sound server: every problem is told once and
// nothing else changes. Playback itself is tested against a real sound server
// in SoundPlaybackTest.cpp.
#include "platform/native/CanberraSoundPlayer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::platform::native {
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
            .on_problem = [this](std::string_view text) { told_.emplace_back(text); }};
  }

  fs::path dir_;
  std::optional<ScopedEnv> server_;
  std::vector<std::string> told_;
};

TEST_F(CanberraWithoutServer, EachProblemIsToldOnceAndPlayingGoesOn) {
  const std::string no_output = "sound: no sound output: Not available";
  const std::string missing = "sound: nosuch.wav not found (looked in " + dir_.string() + ")";
  const std::string missing_other = "sound: other.wav not found (looked in " + dir_.string() + ")";
  const std::string bad_name = "sound: \"../mikestart.wav\" is not a sound file name";
  struct Step {
    const char* play;
    std::string last_problem;  // after this play
  };
  const Step steps[] = {
      {"nosuch.wav", missing},
      {"mikestart.wav", no_output},
      {"nosuch.wav", no_output},
      {"mikestart.wav", no_output},
      {"../mikestart.wav", bad_name},
      {"other.wav", missing_other},
      {"mikestart.wav", missing_other},
      {"../mikestart.wav", missing_other},
  };

  CanberraSoundPlayer player(Options());
  EXPECT_EQ(player.LastProblem(), "");
  const auto started = std::chrono::steady_clock::now();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.play);
    player.PlayAsync(step.play);
    EXPECT_EQ(player.LastProblem(), step.last_problem);
  }
  // Nothing waits for a server that is not there.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(told_, (std::vector<std::string>{missing, no_output, bad_name, missing_other}));
}

}  // namespace
}  // namespace pivrel::platform::native
