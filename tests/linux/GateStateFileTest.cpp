// The microphone gate's state file: what a crashed run leaves for the next
// start to give back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

#include "platform/linux/GateStateFile.h"

namespace pivrel::platform::gnu_linux {
namespace {

namespace fs = std::filesystem;

class GateStateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pivrel-gate-state.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(GateStateFileTest, WrittenStatesReadBackAndReplaceEachOther) {
  const fs::path file = dir_ / "state/pivrel/microphone-gate";  // folders made on the way
  for (const RememberedSource& state : {RememberedSource{"alsa_input.usb-headset", false},
                                        RememberedSource{"pivrel mic with spaces", true}}) {
    EXPECT_EQ(WriteGateState(file, state), std::nullopt);
    EXPECT_EQ(ReadGateState(file), state);
  }
  EXPECT_FALSE(fs::exists(file.string() + ".new"));  // renamed into place
  EXPECT_EQ(RemoveGateState(file), std::nullopt);
  EXPECT_EQ(ReadGateState(file), std::nullopt);
  EXPECT_EQ(RemoveGateState(file), std::nullopt);  // already gone is fine
}

TEST_F(GateStateFileTest, AFileThatIsNotAWholeStateGivesNothingBack) {
  const fs::path file = dir_ / "microphone-gate";
  for (const char* text : {"", "source=mic\n", "muted=yes\n", "source=\nmuted=no\n", "source=mic\nmuted=maybe\n"}) {
    SCOPED_TRACE(text);
    std::ofstream(file) << text;
    EXPECT_EQ(ReadGateState(file), std::nullopt);
  }
}

TEST_F(GateStateFileTest, AFolderThatCannotBeMadeIsAFailureNamingIt) {
  std::ofstream(dir_ / "state") << "a file where the folder should be";
  const auto failure = WriteGateState(dir_ / "state/pivrel/microphone-gate", {"mic", false});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->subject, (dir_ / "state/pivrel").string());
  EXPECT_EQ(failure->call, "mkdir");
  EXPECT_EQ(failure->error_number, ENOTDIR);
}

TEST(GateStateFileLocation, FollowsXdgStateHomeThenHome) {
  const char* saved_state = std::getenv("XDG_STATE_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string state = saved_state != nullptr ? saved_state : "";
  const std::string home = saved_home != nullptr ? saved_home : "";
  setenv("XDG_STATE_HOME", "/s", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(DefaultGateStateFile(), fs::path("/s/pivrel/microphone-gate"));
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(DefaultGateStateFile(), fs::path("/h/.local/state/pivrel/microphone-gate"));
  unsetenv("XDG_STATE_HOME");
  unsetenv("HOME");
  EXPECT_EQ(DefaultGateStateFile(), fs::path());
  if (saved_state != nullptr) setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (saved_home != nullptr) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
