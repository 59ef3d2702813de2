#include "support/AudioStack.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace pivrel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Frames per processing cycle of the private sound server (170 ms).
constexpr int kQuantum = 8192;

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

}  // namespace

// ---- Child processes ------------------------------------------------------

std::unique_ptr<Child> Child::Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                    const fs::path& log, std::string& error, int nice) {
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

Child::Child(std::string name, pid_t pid, fs::path log) : name_(std::move(name)), pid_(pid), log_(std::move(log)) {}

Child::~Child() { Stop(SIGTERM); }

std::string Child::Describe() const { return name_ + " (log: " + Tail(log_) + ")"; }

bool Child::Running() {
  if (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  }
  return !status_;
}

std::optional<int> Child::Wait(Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  if (Running()) {
    Stop(SIGKILL);
    return std::nullopt;
  }
  return status_;
}

void Child::Stop(int signal_number) {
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

// ---- The audio stack ------------------------------------------------------

bool AudioStack::Start() {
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
      << "context.properties = { default.clock.quantum = " << kQuantum << " default.clock.min-quantum = " << kQuantum
      << " default.clock.max-quantum = " << kQuantum << " }\n";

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

  return StartDaemon({"dbus-daemon", "--config-file=" + (dir_ / "bus.conf").string(), "--nofork", "--nopidfile"},
                     dir_ / "run/bus") &&
         StartDaemon({"pipewire"}, dir_ / "run/pipewire-0") && StartDaemon({"wireplumber"}, {}) &&
         StartPulseServer() && CreateSink();
}

void AudioStack::Stop() {
  while (!daemons_.empty()) daemons_.pop_back();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

bool AudioStack::StartPulseServer() { return StartDaemon({"pipewire-pulse"}, PulseSocket()); }

void AudioStack::StopPulseServer() {
  for (auto it = daemons_.begin(); it != daemons_.end(); ++it) {
    if ((*it)->Name() == "pipewire-pulse") {
      daemons_.erase(it);
      break;
    }
  }
  std::error_code ec;
  fs::remove(PulseSocket(), ec);
}

std::vector<std::string> AudioStack::ClientEnv() const {
  return {
      "PULSE_SERVER=unix:" + PulseSocket().string(),
      "PULSE_SINK=" + std::string(kNullSink),
      "PULSE_COOKIE=" + (dir_ / "cookie").string(),
  };
}

bool AudioStack::Fail(std::string why) {
  error_ = "the audio stack did not start: " + std::move(why);
  return false;
}

bool AudioStack::StartDaemon(const std::vector<std::string>& args, const fs::path& ready_socket) {
  std::string error;
  auto child = Child::Spawn(args, env_, dir_ / (args[0] + ".log"), error);
  if (!child) return Fail(error);
  daemons_.push_back(std::move(child));
  if (ready_socket.empty()) return true;
  const auto deadline = Clock::now() + timeout_;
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

bool AudioStack::CreateSink() {
  std::string error;
  auto cli = Child::Spawn({"pw-cli", "create-node", "adapter",
                           std::string("{ factory.name=support.null-audio-sink node.name=") + kNullSink +
                               " media.class=Audio/Sink object.linger=true audio.position=[FL FR] }"},
                          env_, dir_ / "pw-cli.log", error);
  if (!cli) return Fail(error);
  const auto status = cli->Wait(timeout_);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return Fail("pw-cli could not create the null sink: " + cli->Describe());
  }
  return true;
}

// ---- Recording and finding bursts ------------------------------------------

std::vector<Burst> FindBursts(const tools::Wav& wav) {
  const std::size_t block = static_cast<std::size_t>(wav.sample_rate / 1000) * static_cast<std::size_t>(wav.channels);
  std::vector<int> peaks;
  for (std::size_t at = 0; block > 0 && at + block <= wav.samples.size(); at += block) {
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

std::string DescribeBursts(const std::vector<Burst>& bursts) {
  std::ostringstream out;
  out << bursts.size() << " burst(s):";
  for (const auto& b : bursts) out << " [" << b.start << " s, " << b.length << " s long]";
  return out.str();
}

std::optional<Burst> OneBurstOf(const fs::path& file) {
  std::string error;
  const auto wav = tools::ReadWav(file, error);
  if (!wav) return std::nullopt;
  const auto bursts = FindBursts(*wav);
  if (bursts.size() != 1) return std::nullopt;
  return bursts[0];
}

bool Recording::Start(const AudioStack& stack, const std::string& name, std::string& error) {
  file_ = stack.Dir() / (name + ".wav");
  recorder_ = Child::Spawn({"pw-record", "--target", kNullSink, "-P", "stream.capture.sink=true", "--rate",
                            std::to_string(kRecordRate), "--channels", "1", "--format", "s16", file_.string()},
                           stack.Env(), stack.Dir() / (name + ".log"), error, kFavoured);
  if (!recorder_) return false;
  const auto deadline = Clock::now() + stack.Timeout();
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
  error = "pw-record got no sound from " + std::string(kNullSink) + ": " + recorder_->Describe();
  return false;
}

std::optional<tools::Wav> Recording::Finish(double seconds, std::string& error) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  recorder_->Stop(SIGINT);  // lets it write the WAV header's sizes
  return tools::ReadWav(file_, error);
}

}  // namespace pivrel::testing
