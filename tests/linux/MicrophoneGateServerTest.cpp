// The microphone gate end to end: the test build of the program (a scripted
// controller, the real platform otherwise) against a private PipeWire with
// its PulseAudio server and two null sources, never the user's server. The
// test reads and sets the sources through a client of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "e2e/PivrelRun.h"
#include "support/AudioStack.h"
#include "support/SoundServerProbe.h"

namespace pivrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMicA = "pivrel-mic-a";
constexpr const char* kMicB = "pivrel-mic-b";
constexpr auto kStep = 20s;  // generous: a sanitized program on a busy machine

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

class MicrophoneGateServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stack_ = new AudioStack;
    if (stack_->Start()) {
      stack_->CreateSource(kMicA) && stack_->CreateSource(kMicB);
    }
  }
  static void TearDownTestSuite() {
    delete stack_;
    stack_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(stack_->Error().empty()) << stack_->Error();
    char pattern[] = "/tmp/pivrel-gate.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* sub : {"config/Zeq Software", "state", "home"}) fs::create_directories(dir_ / sub);
    Connect();
    // Both sources exist and can be heard, the first is the default: a
    // microphone as a voice app on voice activity uses it.
    for (const char* source : {kMicA, kMicB}) {
      ASSERT_TRUE(WaitForSource(source)) << source << " never appeared on the server";
      ASSERT_TRUE(probe_->SetMuted(source, false));
    }
    ASSERT_TRUE(probe_->SetDefaultSource(kMicA));
  }

  void TearDown() override {
    run_.reset();
    probe_.reset();
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  void Connect() {
    probe_ = std::make_unique<SoundServerProbe>("unix:" + stack_->PulseSocket().string(), 10s);
    ASSERT_TRUE(probe_->Error().empty()) << probe_->Error();
  }

  bool WaitForSource(const std::string& source) {
    for (int i = 0; i < 100; ++i) {
      if (probe_->Muted(source)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Waits until `source` reads `muted`.
  bool Becomes(const std::string& source, bool muted, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (probe_->Muted(source) == muted) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  fs::path StateFile() const { return dir_ / "state/pivrel/microphone-gate"; }

  // Controller button 0 alone (no key: the gate needs none), the gate on.
  void StoreBinding(bool gate = true) {
    std::ofstream(dir_ / "config/Zeq Software/Pivrel.conf")
        << "[General]\nJbutton=00\nSound=false\nMicrophone%20gate=" << (gate ? "true" : "false") << "\n";
  }

  // Starts the program on the private server and waits until it runs.
  void Start(bool gate = true) {
    PivrelRunOptions options;
    options.environment = stack_->ClientEnv();
    for (const std::string& entry : stack_->Env()) {
      if (entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") || entry.starts_with("XDG_RUNTIME_DIR=")) {
        options.environment.push_back(entry);
      }
    }
    options.environment.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
    options.environment.push_back("HOME=" + (dir_ / "home").string());
    options.environment.push_back("PIVREL_TEST_CONTROLLER=scripted");
    run_ = std::make_unique<PivrelRun>(PIVREL_BINARY, dir_ / "config", dir_ / ("script" + std::to_string(++runs_)),
                                       std::move(options));
    ASSERT_TRUE(run_->Do(gate ? "wait MicrophoneGate1 checked" : "wait MicrophoneGate1 unchecked", kStep))
        << run_->Error();
  }

  // How many task monitor lines begin with `prefix`, once there are at
  // least `wanted` (or the time is up).
  int LinesBeginningWith(const std::string& prefix, int wanted) {
    int count = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStep;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto shown = run_->Show("log-count " + prefix, kStep);
      if (!shown) {
        ADD_FAILURE() << run_->Error();
        return -1;
      }
      count = std::stoi(*shown);
      if (count >= wanted) break;
      std::this_thread::sleep_for(50ms);
    }
    return count;
  }

  // "Bind": the gate arms on the default source, which goes silent.
  void Bind(const char* source = kMicA) {
    ASSERT_TRUE(run_->Do("click Button1", kStep)) << run_->Error();
    ASSERT_TRUE(run_->Do(std::string("wait log - Microphone gate: \"Test microphone ") + source + "\" (" + source + ")",
                         kStep))
        << run_->Error();
    ASSERT_TRUE(Becomes(source, true)) << source << " was not muted when the gate armed";
  }

  // Holds controller button 0: the source opens, the tray shows it.
  void Hold(const char* source = kMicA) {
    ASSERT_TRUE(run_->Do("hold 0", kStep)) << run_->Error();
    ASSERT_TRUE(run_->Do("wait tray-microphone open", kStep)) << run_->Error();
    ASSERT_TRUE(Becomes(source, false)) << source << " did not open while the button was held";
  }

  static AudioStack* stack_;
  fs::path dir_;
  std::unique_ptr<SoundServerProbe> probe_;
  std::unique_ptr<PivrelRun> run_;
  int runs_ = 0;
};

AudioStack* MicrophoneGateServer::stack_ = nullptr;

TEST_F(MicrophoneGateServer, PressOpensReleaseMutesAndTheEndGivesTheSourceBack) {
  StoreBinding();
  Start();
  Bind();
  EXPECT_TRUE(fs::exists(StateFile())) << "the armed gate keeps the source's earlier state";
  for (int round = 0; round < 2; ++round) {
    Hold();
    ASSERT_TRUE(run_->Do("hold none", kStep)) << run_->Error();
    ASSERT_TRUE(run_->Do("wait tray-microphone closed", kStep)) << run_->Error();
    EXPECT_TRUE(Becomes(kMicA, true)) << "the release did not mute the source";
  }
  ASSERT_TRUE(run_->Do("quit", kStep)) << run_->Error();
  EXPECT_EQ(run_->WaitForExit(kStep), 0);
  EXPECT_EQ(probe_->Muted(kMicA), false) << "the source's earlier state (open) was not given back";
  EXPECT_FALSE(fs::exists(StateFile()));
  EXPECT_EQ(probe_->Muted(kMicB), false) << "a source that is not the default was touched";
}

// Each way a hold can end while the button is down, with the source open
// or muted before the gate armed: the source must end as it was before
// arming, so an open microphone is never left behind where it was muted.
TEST_F(MicrophoneGateServer, EveryEndWhileHeldLeavesTheSourceAsItWasBeforeArming) {
  struct Case {
    const char* end;
    std::function<void(PivrelRun&)> act;
    bool program_ends;
  };
  const Case cases[] = {
      {"Unbind", [](PivrelRun& run) { EXPECT_TRUE(run.Do("click Button1", kStep)) << run.Error(); }, false},
      {"gate off",
       [](PivrelRun& run) {
         EXPECT_TRUE(run.Do("choose MicrophoneGate1 off", kStep)) << run.Error();
         EXPECT_TRUE(run.Do("wait MicrophoneGate1 unchecked", kStep)) << run.Error();
       },
       false},
      {"close", [](PivrelRun& run) { EXPECT_TRUE(run.Do("quit", kStep)) << run.Error(); }, true},
      {"SIGTERM", [](PivrelRun& run) { run.Signal(SIGTERM); }, true},
  };
  for (const Case& c : cases) {
    for (const bool muted_before : {false, true}) {
      SCOPED_TRACE(std::string(c.end) + (muted_before ? ", muted before" : ", open before"));
      ASSERT_TRUE(probe_->SetMuted(kMicA, muted_before));
      StoreBinding();
      Start();
      Bind();
      Hold();
      const std::size_t mark = probe_->Mark();
      c.act(*run_);
      if (c.program_ends) {
        EXPECT_EQ(run_->WaitForExit(kStep), 0) << run_->Error();
      } else {
        ASSERT_TRUE(run_->Do("wait tray-microphone closed", kStep)) << run_->Error();
      }
      // The server may announce the close and the state given back as one.
      EXPECT_TRUE(Becomes(kMicA, muted_before)) << "announced since the hold: " << probe_->MutedSince(mark, kMicA);
      // Settled: nothing opens it later.
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(probe_->Muted(kMicA), muted_before);
      EXPECT_FALSE(fs::exists(StateFile())) << "a disarmed gate left its state file";
      const std::string settings = ReadFile(dir_ / "config/Zeq Software/Pivrel.conf");
      EXPECT_NE(settings.find(c.end == std::string("gate off") ? "Microphone%20gate=false" : "Microphone%20gate=true"),
                std::string::npos)
          << settings;
      if (!c.program_ends) {
        ASSERT_TRUE(run_->Do("quit", kStep)) << run_->Error();
        EXPECT_EQ(run_->WaitForExit(kStep), 0);
      }
      run_.reset();
      EXPECT_EQ(probe_->Muted(kMicA), muted_before);
    }
  }
}

TEST_F(MicrophoneGateServer, ANewDefaultSourceIsFollowedAndTheOldOneGivenBack) {
  ASSERT_TRUE(probe_->SetMuted(kMicB, true));  // the headset's microphone was muted
  StoreBinding();
  Start();
  Bind(kMicA);
  ASSERT_TRUE(probe_->SetDefaultSource(kMicB));  // a headset is plugged in
  ASSERT_TRUE(run_->Do("wait log - Microphone gate: \"Test microphone pivrel-mic-b\" (pivrel-mic-b)", kStep))
      << run_->Error();
  EXPECT_TRUE(Becomes(kMicA, false)) << "the old source did not get its state back";
  Hold(kMicB);
  EXPECT_EQ(probe_->Muted(kMicA), false);
  ASSERT_TRUE(run_->Do("hold none", kStep)) << run_->Error();
  EXPECT_TRUE(Becomes(kMicB, true));
  ASSERT_TRUE(run_->Do("quit", kStep)) << run_->Error();
  EXPECT_EQ(run_->WaitForExit(kStep), 0);
  EXPECT_EQ(probe_->Muted(kMicB), true) << "the new source's own earlier state (muted) is what comes back";
  EXPECT_EQ(probe_->Muted(kMicA), false);
}

TEST_F(MicrophoneGateServer, AServerRestartIsToldOnceAndTheGateAppliesItsStateAgain) {
  StoreBinding();
  Start();
  Bind();
  probe_.reset();
  stack_->StopPulseServer();
  const std::string unreachable = "Microphone gate: the sound server cannot be reached (";
  ASSERT_EQ(LinesBeginningWith(unreachable, 1), 1);
  // The button goes down while the server is away; retries meanwhile say nothing more.
  ASSERT_TRUE(run_->Do("hold 0", kStep)) << run_->Error();
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(stack_->StartPulseServer()) << stack_->Error();
  Connect();
  EXPECT_TRUE(Becomes(kMicA, false)) << "the held button's open state was not applied after the restart";
  ASSERT_TRUE(run_->Do("hold none", kStep)) << run_->Error();
  EXPECT_TRUE(Becomes(kMicA, true)) << "the gate does not work after the restart";
  EXPECT_EQ(LinesBeginningWith(unreachable, 1), 1) << "the server's absence was told more than once";
  ASSERT_TRUE(run_->Do("quit", kStep)) << run_->Error();
  EXPECT_EQ(run_->WaitForExit(kStep), 0);
  EXPECT_EQ(probe_->Muted(kMicA), false);
}

TEST_F(MicrophoneGateServer, AfterAKillTheNextStartGivesTheSourceBackFirst) {
  StoreBinding();
  Start();
  Bind();
  run_->Signal(SIGKILL);
  EXPECT_EQ(run_->WaitForExit(kStep), 128 + SIGKILL);
  run_.reset();
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(probe_->Muted(kMicA), true) << "nothing gave it back: the program was killed";
  ASSERT_TRUE(fs::exists(StateFile()));

  // The next start, with the gate switched off: nothing else would touch it.
  StoreBinding(false);
  Start(false);
  EXPECT_TRUE(Becomes(kMicA, false)) << "the remembered state was not given back";
  ASSERT_TRUE(run_->Do("quit", kStep)) << run_->Error();
  EXPECT_EQ(run_->WaitForExit(kStep), 0);
  EXPECT_FALSE(fs::exists(StateFile()));
}

}  // namespace
}  // namespace pivrel::testing
