// The launch library's child processes, with /bin/sh as the child: start
// failures, reading stdout, exit statuses, stopping, and what a child must
// not inherit or leave behind.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pivrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ChildLaunch Shell(const std::string& script) {
  ChildLaunch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.stdout_to = ChildLaunch::Stdout::Pipe;
  return launch;
}

// Whether `pid` no longer runs (gone, or a zombie nobody reaps).
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
}

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pivrel-child-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(ChildProcessTest, StartFailuresSayWhy) {
  const fs::path not_executable = dir_ / "plain.txt";
  std::ofstream(not_executable) << "not a program\n";
  struct Case {
    std::string program;
    LaunchFailure::Kind kind;
    std::string said;
  };
  const Case cases[] = {
      {"pivrel-no-such-program", LaunchFailure::Kind::NotInstalled, "pivrel-no-such-program is not installed"},
      {(dir_ / "missing").string(), LaunchFailure::Kind::SystemCall, std::strerror(ENOENT)},
      {not_executable.string(), LaunchFailure::Kind::SystemCall, std::strerror(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ChildLaunch launch;
    launch.argv = {c.program};
    const auto started = ChildProcess::Start(launch);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.Failure().kind, c.kind);
    EXPECT_NE(started.Failure().message.find(c.said), std::string::npos) << started.Failure().message;
  }
}

TEST_F(ChildProcessTest, ReadsLinesAndWaitsNoLongerThanAsked) {
  auto child = ChildProcess::Start(Shell("echo one; echo two; exec sleep 30"));
  ASSERT_TRUE(child) << child.Failure().message;
  EXPECT_EQ(child->ReadLine(10s), "one");
  EXPECT_EQ(child->ReadLine(10s), "two");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(child->ReadLine(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_TRUE(child->Running());
  EXPECT_EQ(child->Stop(), 128 + SIGTERM);
}

TEST_F(ChildProcessTest, RunToEndGivesOutputStatusAndEnvironment) {
  ChildLaunch launch = Shell("printf 'a\\nb:%s' \"$PIVREL_PROBE\"; exit 3");
  launch.environment = std::vector<std::string>{"PIVREL_PROBE=given"};
  const auto done = RunToEnd(launch, 10s);
  ASSERT_TRUE(done) << done.Failure().message;
  EXPECT_EQ(done->status, 3);
  EXPECT_EQ(done->output, "a\nb:given");

  const auto slow = RunToEnd(Shell("exec sleep 30"), 200ms);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.Failure().kind, LaunchFailure::Kind::TimedOut);
}

TEST_F(ChildProcessTest, LogTakesStdoutAndStderrAndCanBeAppendedTo) {
  ChildLaunch launch = Shell("echo out; echo err >&2");
  launch.stdout_to = ChildLaunch::Stdout::File;
  launch.stderr_to = ChildLaunch::Stderr::AsStdout;
  launch.log = dir_ / "child.log";
  for (const bool append : {false, true}) {
    launch.append_log = append;
    const auto done = RunToEnd(launch, 10s);
    ASSERT_TRUE(done) << done.Failure().message;
    EXPECT_EQ(done->status, 0);
  }
  EXPECT_EQ(TailOf(launch.log), "out\nerr\nout\nerr\n");
}

// A child that ignores SIGTERM is killed once the grace has passed.
TEST_F(ChildProcessTest, StopKillsWhatOutlivesTheGrace) {
  auto child = ChildProcess::Start(Shell("trap '' TERM; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(child) << child.Failure().message;
  ASSERT_EQ(child->ReadLine(10s), "ready");
  EXPECT_EQ(child->Stop(SIGTERM, 300ms), 128 + SIGKILL);
  EXPECT_EQ(child->ExitStatus(), 128 + SIGKILL);
}

TEST_F(ChildProcessTest, WhatTheChildLeftInItsGroupEndsWithIt) {
  auto child = ChildProcess::Start(Shell("sleep 30 & echo $!"));
  ASSERT_TRUE(child) << child.Failure().message;
  const auto line = child->ReadLine(10s);
  ASSERT_TRUE(line);
  const pid_t left_behind = std::stoi(*line);
  EXPECT_EQ(child->Wait(10s), 0);
  for (int i = 0; i < 200 && !Gone(left_behind); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Gone(left_behind));
}

// A shell cannot take back a signal ignored when it started: SIGPIPE must
// come with its default action even where this process ignores it.
TEST_F(ChildProcessTest, ChildGetsDefaultSignalActions) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
  const auto done = RunToEnd(Shell("kill -PIPE $$; echo survived"), 10s);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(done) << done.Failure().message;
  EXPECT_EQ(done->status, 128 + SIGPIPE) << done->output;
}

TEST_F(ChildProcessTest, DiesWithTheThreadThatStartedIt) {
  std::optional<ChildProcess> child;
  std::thread starter([&] {
    auto started = ChildProcess::Start(Shell("exec sleep 30"));
    if (started) child = std::move(started).Take();
  });
  starter.join();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(10s), 128 + SIGKILL);
}

TEST(EnvironmentWith, ReplacesAndAddsByName) {
  ASSERT_EQ(::setenv("PIVREL_ENV_PROBE", "old", 1), 0);
  const auto environment = EnvironmentWith({"PIVREL_ENV_PROBE=new", "PIVREL_ENV_ADDED=1"});
  ::unsetenv("PIVREL_ENV_PROBE");
  std::vector<std::string> probes;
  for (const std::string& entry : environment) {
    if (entry.rfind("PIVREL_ENV_", 0) == 0) probes.push_back(entry);
  }
  EXPECT_EQ(probes, (std::vector<std::string>{"PIVREL_ENV_PROBE=new", "PIVREL_ENV_ADDED=1"}));
  EXPECT_NE(std::find_if(environment.begin(), environment.end(),
                         [](const std::string& entry) { return entry.rfind("PATH=", 0) == 0; }),
            environment.end());
}

}  // namespace
}  // namespace pivrel::testing
