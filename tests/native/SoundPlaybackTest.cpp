// The radio sounds played through a real sound server and recorded back.
//
// The test starts a private audio stack under a temporary directory (a
// session bus, PipeWire, WirePlumber and its PulseAudio server, which is what
// libcanberra talks to), adds a null sink that plays into nothing, records
// that sink's monitor with pw-record, plays through CanberraSoundPlayer and
// looks in the recording for a burst of about the played file's length.
// No sound card and no user session are needed; every process it starts is
// stopped at the end (and killed with the test if the test dies).
//
// If the stack cannot start, every test fails and says why.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/native/CanberraSoundPlayer.h"
#include "platform/native/SoundSearch.h"
#include "tools/WavFile.h"

namespace pivrel::platform::native {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSink = "pivrel-null";
constexpr int kRecordRate = 48000;
// The recorder's main loop and this process's sound thread write and read
// the sound in time slices; on a busy machine a late one loses a slice. Both
// are favoured where that is allowed (as root, as in CI).
constexpr int kFavoured = -15;
// Frames per processing cycle of the private sound server (170 ms).
constexpr int kQuantum = 8192;
// How long to go on recording after a sound should have ended: the server
// starts a sound at its next cycle.
constexpr double kAfterSound = 0.5;
// How far a recorded burst may be from the file's own length.
constexpr double kLengthTolerance = 0.025;

// ---- Child processes ------------------------------------------------------

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string Tail(const fs::path& file, std::size_t max_chars = 1500) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  if (text.size() > max_chars) text = "..." + text.substr(text.size() - max_chars);
  return text;
}

// A started program in its own process group. Stopping signals the whole
// group and reaps it; the destructor stops it if still running.
class Child {
 public:
  // `nice` below 0 favours the program where that is allowed (as root).
  static std::unique_ptr<Child> Spawn(const std::vector<std::string>& args,
                                      const std::vector<std::string>& env, const fs::path& log,
                                      std::string& error, int nice = 0) {
    const std::string program = FindProgram(args.at(0));
    if (program.empty()) {
      error = args[0] + " is not installed (not found in PATH; scripts/bootstrap.sh installs it)";
      return nullptr;
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    Fd out(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    Fd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (out.get() < 0 || in.get() < 0) {
      error = "cannot open " + log.string();
      return nullptr;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      error = "fork failed";
      return nullptr;
    }
    if (pid == 0) {
      // Only async-signal-safe calls from here on.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with the test, even when it crashes
      if (getppid() != parent) _exit(127);
      if (nice != 0) setpriority(PRIO_PROCESS, 0, nice);
      dup2(in.get(), 0);
      dup2(out.get(), 1);
      dup2(out.get(), 2);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid, pid);
    return std::unique_ptr<Child>(new Child(args[0], pid, log));
  }

  ~Child() { Stop(SIGTERM); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  const std::string& Name() const { return name_; }
  std::string Describe() const { return name_ + " (log: " + Tail(log_) + ")"; }

  bool Running() {
    if (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    }
    return !status_;
  }

  // Waits up to `limit` for the program to end by itself; kills it after.
  // Returns its wait status, or nothing when it had to be killed.
  std::optional<int> Wait(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (Running()) {
      Stop(SIGKILL);
      return std::nullopt;
    }
    return status_;
  }

  // Signals the group, waits a little, then kills what is left.
  void Stop(int signal_number) {
    if (!Running()) {
      kill(-pid_, SIGKILL);  // anything it left behind in its group
      return;
    }
    kill(-pid_, signal_number);
    const auto deadline = Clock::now() + 3s;
    while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    kill(-pid_, SIGKILL);
    if (!status_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = status;
    }
  }

 private:
  Child(std::string name, pid_t pid, fs::path log)
      : name_(std::move(name)), pid_(pid), log_(std::move(log)) {}

  std::string name_;
  pid_t pid_;
  fs::path log_;
  std::optional<int> status_;
};

// ---- The audio stack ------------------------------------------------------

class AudioStack {
 public:
  // Starts the bus, PipeWire, WirePlumber and the PulseAudio server, then the
  // null sink. On failure Error() says what went wrong.
  bool Start() {
    std::string pattern = (fs::temp_directory_path() / "pivrel-sound-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return Fail("cannot make a temporary directory");
    dir_ = pattern;
    for (const char* sub : {"run", "config", "state", "data", "home", "fixtures"}) {
      fs::create_directories(dir_ / sub);
    }
    fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);

    // A bus of our own with no service activation: nothing but what we start
    // may run. WirePlumber will not work without a session bus.
    std::ofstream(dir_ / "bus.conf")
        << "<busconfig><type>session</type><listen>unix:path=" << (dir_ / "run/bus").string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
           " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

    // Long cycles: on a busy machine a process that wakes a few tens of
    // milliseconds late still makes its cycle, so no sound is dropped.
    fs::create_directories(dir_ / "config/pipewire/pipewire.conf.d");
    std::ofstream(dir_ / "config/pipewire/pipewire.conf.d/long-cycles.conf")
        << "context.properties = { default.clock.quantum = " << kQuantum
        << " default.clock.min-quantum = " << kQuantum << " default.clock.max-quantum = " << kQuantum
        << " }\n";

    // The session manager's Bluetooth part watches logind's seats and quits
    // where there are none (a machine without systemd): it is not needed.
    fs::create_directories(dir_ / "config/wireplumber/bluetooth.lua.d");
    std::ofstream(dir_ / "config/wireplumber/bluetooth.lua.d/60-no-logind.lua")
        << "bluez_monitor.properties[\"with-logind\"] = false\n";

    const char* path = std::getenv("PATH");
    env_ = {
        "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
        "HOME=" + (dir_ / "home").string(),
        "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
        "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
        "XDG_STATE_HOME=" + (dir_ / "state").string(),
        "XDG_DATA_HOME=" + (dir_ / "data").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "run/bus").string(),
        "LANG=C",
    };

    return StartDaemon({"dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(), "--nofork",
                        "--nopidfile"},
                       dir_ / "run/bus") &&
           StartDaemon({"pipewire"}, dir_ / "run/pipewire-0") &&
           StartDaemon({"wireplumber"}, {}) && StartPulseServer() && CreateSink();
  }

  // Stops everything, last started first, and removes the directory.
  void Stop() {
    while (!daemons_.empty()) daemons_.pop_back();
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  bool StartPulseServer() { return StartDaemon({"pipewire-pulse"}, PulseSocket()); }
  // Stops the PulseAudio server alone; the rest of the stack keeps running.
  void StopPulseServer() {
    for (auto it = daemons_.begin(); it != daemons_.end(); ++it) {
      if ((*it)->Name() == "pipewire-pulse") {
        daemons_.erase(it);
        break;
      }
    }
    std::error_code ec;
    fs::remove(PulseSocket(), ec);
  }

  const std::string& Error() const { return error_; }
  const fs::path& Dir() const { return dir_; }
  const std::vector<std::string>& Env() const { return env_; }
  fs::path PulseSocket() const { return dir_ / "run/pulse/native"; }

 private:
  bool Fail(std::string why) {
    error_ = "the audio stack did not start: " + std::move(why);
    return false;
  }

  bool StartDaemon(const std::vector<std::string>& args, const fs::path& ready_socket) {
    std::string error;
    auto child = Child::Spawn(args, env_, dir_ / (args[0] + ".log"), error);
    if (!child) return Fail(error);
    daemons_.push_back(std::move(child));
    if (ready_socket.empty()) return true;
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
      for (auto& d : daemons_) {
        if (!d->Running()) return Fail(d->Describe() + " exited");
      }
      struct stat st {};
      if (stat(ready_socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return Fail(args[0] + " did not open " + ready_socket.string() + ": " + daemons_.back()->Describe());
  }

  bool CreateSink() {
    std::string error;
    auto cli = Child::Spawn(
        {"pw-cli", "create-node", "adapter",
         std::string("{ factory.name=support.null-audio-sink node.name=") + kSink +
             " media.class=Audio/Sink object.linger=true audio.position=[FL FR] }"},
        env_, dir_ / "pw-cli.log", error);
    if (!cli) return Fail(error);
    const auto status = cli->Wait(15s);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      return Fail("pw-cli could not create the null sink: " + cli->Describe());
    }
    return true;
  }

  fs::path dir_;
  std::vector<std::string> env_;
  std::vector<std::unique_ptr<Child>> daemons_;
  std::string error_;
};

// ---- Recording and finding bursts ------------------------------------------

struct Burst {
  double start = 0;   // seconds from the beginning
  double length = 0;  // seconds
};

// Stretches of sound in `wav`: 1 ms blocks whose peak reaches a tenth of the
// loudest block, with gaps under 20 ms closed. A recording whose loudest
// block stays under 1/30 of full scale holds no sound at all.
std::vector<Burst> FindBursts(const tools::Wav& wav) {
  const std::size_t block = static_cast<std::size_t>(wav.sample_rate / 1000) * wav.channels;
  std::vector<int> peaks;
  for (std::size_t at = 0; at + block <= wav.samples.size(); at += block) {
    int peak = 0;
    for (std::size_t i = at; i < at + block; ++i) peak = std::max(peak, std::abs(int{wav.samples[i]}));
    peaks.push_back(peak);
  }
  const int loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
  if (loudest < 32768 / 30) return {};
  std::vector<Burst> bursts;
  std::optional<std::size_t> first, last;
  const auto close_burst = [&] {
    bursts.push_back({static_cast<double>(*first) / 1000, static_cast<double>(*last + 1 - *first) / 1000});
  };
  for (std::size_t b = 0; b < peaks.size(); ++b) {
    if (peaks[b] * 10 < loudest) continue;
    if (last && b - *last > 20) {
      close_burst();
      first.reset();
    }
    if (!first) first = b;
    last = b;
  }
  if (first) close_burst();
  return bursts;
}

std::string Show(const std::vector<Burst>& bursts) {
  std::ostringstream out;
  out << bursts.size() << " burst(s):";
  for (const auto& b : bursts) out << " [" << b.start << " s, " << b.length << " s long]";
  return out.str();
}

// pw-record on the null sink's monitor, mono, 48 kHz.
class Recording {
 public:
  // Starts recording and waits until sound (silence, so far) flows, so that
  // nothing played afterwards is missed.
  bool Start(const AudioStack& stack, const std::string& name, std::string& error) {
    file_ = stack.Dir() / (name + ".wav");
    recorder_ = Child::Spawn({"pw-record", "--target", kSink, "-P", "stream.capture.sink=true",
                              "--rate", std::to_string(kRecordRate), "--channels", "1", "--format",
                              "s16", file_.string()},
                             stack.Env(), stack.Dir() / (name + ".log"), error, kFavoured);
    if (!recorder_) return false;
    const auto deadline = Clock::now() + 15s;
    const std::uintmax_t enough = 44 + 2 * kRecordRate / 4;  // a quarter second
    while (Clock::now() < deadline) {
      if (!recorder_->Running()) {
        error = recorder_->Describe() + " exited";
        return false;
      }
      std::error_code ec;
      if (fs::file_size(file_, ec) >= enough && !ec) return true;
      std::this_thread::sleep_for(20ms);
    }
    error = "pw-record got no sound from " + std::string(kSink) + ": " + recorder_->Describe();
    return false;
  }

  // Records `seconds` more, stops and reads the file.
  std::optional<tools::Wav> Finish(double seconds, std::string& error) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    recorder_->Stop(SIGINT);  // lets it write the WAV header's sizes
    return tools::ReadWav(file_, error);
  }

 private:
  fs::path file_;
  std::unique_ptr<Child> recorder_;
};

// The one burst in the sound file `name` as the player would find it.
std::optional<Burst> FileBurst(const std::vector<fs::path>& dirs, const std::string& name) {
  const auto path = FindSoundFile(name, dirs);
  if (!path) return std::nullopt;
  std::string error;
  const auto wav = tools::ReadWav(*path, error);
  if (!wav) return std::nullopt;
  const auto bursts = FindBursts(*wav);
  if (bursts.size() != 1) return std::nullopt;
  return bursts[0];
}

// ---- Tests ----------------------------------------------------------------

class SoundPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    stack_ = new AudioStack;
    if (!stack_->Start()) return;
    // libpulse in this process: our server, our sink, and nothing written
    // into the user's home.
    setenv("PULSE_SERVER", ("unix:" + stack_->PulseSocket().string()).c_str(), 1);
    setenv("PULSE_SINK", kSink, 1);
    setenv("PULSE_COOKIE", (stack_->Dir() / "cookie").c_str(), 1);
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
  CanberraSoundOptions Options(std::vector<std::string>* told = nullptr) {
    CanberraSoundOptions options{.search_directories = {fixtures_}, .driver = "pulse"};
    options.search_directories.insert(options.search_directories.end(), defaults_.begin(), defaults_.end());
    if (told != nullptr) {
      options.on_problem = [told](std::string_view text) { told->emplace_back(text); };
    }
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
    ASSERT_EQ(bursts.size(), 1u) << Show(bursts) << ", expected one of " << length << " s";
    EXPECT_NEAR(bursts[0].length, length, kLengthTolerance) << Show(bursts);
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
    {
      CanberraSoundPlayer player;  // what the program uses: the default search and backend
      player.PlayAsync(name);
      EXPECT_EQ(player.LastProblem(), "");
      std::this_thread::sleep_for(std::chrono::duration<double>(expected->length + kAfterSound));
    }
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
  {
    CanberraSoundPlayer player(Options());
    const auto before = Clock::now();
    player.PlayAsync("long.wav");
    EXPECT_LT(Clock::now() - before, 300ms) << "PlayAsync waited for the sound";
    std::this_thread::sleep_for(100ms);
    // A second sound must not cut the first one short.
    player.PlayAsync("mikestart.wav");
    std::this_thread::sleep_for(std::chrono::duration<double>(kLong + kAfterSound));
    EXPECT_EQ(player.LastProblem(), "");
  }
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
      {"nosuch.wav", "sound: nosuch.wav not found (looked in "},
      {"corrupt.wav", "sound: cannot play " + (fixtures_ / "corrupt.wav").string() + ": File or data corrupt"},
  };
  const auto expected = FileBurst(defaults_, "mikestop.wav");
  ASSERT_TRUE(expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.play);
    Recording recording;
    std::string error;
    ASSERT_TRUE(recording.Start(*stack_, std::string("problem-") + c.play, error)) << error;
    std::vector<std::string> told;
    {
      CanberraSoundPlayer player(Options(&told));
      for (int i = 0; i < 3; ++i) player.PlayAsync(c.play);
      player.PlayAsync("mikestop.wav");
      std::this_thread::sleep_for(std::chrono::duration<double>(expected->length + kAfterSound));
    }
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0].substr(0, c.told.size()), c.told);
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
  {
    CanberraSoundPlayer player(Options());
    player.PlayAsync("mikestop.wav");
  }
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
  std::vector<std::string> told;
  CanberraSoundPlayer player(Options(&told));
  player.PlayAsync("mikestart.wav");
  player.PlayAsync("mikestart.wav");
  EXPECT_EQ(told, std::vector<std::string>{"sound: no sound output: Not available"});

  ASSERT_TRUE(stack_->StartPulseServer()) << stack_->Error();
  Recording recording;
  std::string error;
  ASSERT_TRUE(recording.Start(*stack_, "later", error)) << error;
  player.PlayAsync("mikestart.wav");
  const auto wav = recording.Finish(expected->length + 2 * kAfterSound, error);
  ASSERT_TRUE(wav) << error;
  ExpectOneBurstLike(FindBursts(*wav), expected->length);
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace pivrel::platform::native
