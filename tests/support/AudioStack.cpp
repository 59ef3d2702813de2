#include "support/AudioStack.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "support/SessionBus.h"

namespace pivrel::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Frames per processing cycle of the private sound server (170 ms).
constexpr int kQuantum = 8192;

// The program with the tail of its log, for failure messages.
std::string Describe(const ChildProcess& child) { return child.Name() + " (log: " + child.LogTail() + ")"; }

// How long a daemon gets to end on SIGTERM before it is killed.
constexpr auto kStopGrace = 3s;

}  // namespace

// ---- The audio stack ------------------------------------------------------

bool AudioStack::Start() {
  std::string pattern = (fs::temp_directory_path() / "pivrel-sound-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return Fail("cannot make a temporary directory");
  dir_ = pattern;
  for (const char* sub : {"run", "config", "state", "data", "home", "fixtures"}) {
    fs::create_directories(dir_ / sub);
  }
  fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);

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

  // A bus of our own with no service activation: nothing but what we start
  // may run. WirePlumber will not work without a session bus.
  auto bus = StartSessionBus(dir_, dir_ / "run/bus", env_, timeout_);
  if (!bus) return Fail(bus.Failure().message);
  daemons_.push_back(std::move(bus->daemon));

  return StartDaemon({"pipewire"}, dir_ / "run/pipewire-0") && StartDaemon({"wireplumber"}, {}) &&
         StartPulseServer() && CreateSink();
}

void AudioStack::Stop() {
  while (!daemons_.empty()) {
    daemons_.back().Stop(SIGTERM, kStopGrace);
    daemons_.pop_back();
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

bool AudioStack::StartPulseServer() { return StartDaemon({"pipewire-pulse"}, PulseSocket()); }

void AudioStack::StopPulseServer() {
  for (auto it = daemons_.begin(); it != daemons_.end(); ++it) {
    if (it->Name() == "pipewire-pulse") {
      it->Stop(SIGTERM, kStopGrace);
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

ChildLaunch AudioStack::LaunchOf(std::vector<std::string> args, const std::string& log_name, int nice) const {
  ChildLaunch launch;
  launch.argv = std::move(args);
  launch.environment = env_;
  launch.stdout_to = ChildLaunch::Stdout::File;
  launch.stderr_to = ChildLaunch::Stderr::AsStdout;
  launch.log = dir_ / (log_name + ".log");
  launch.nice = nice;
  return launch;
}

bool AudioStack::StartDaemon(const std::vector<std::string>& args, const fs::path& ready_socket) {
  auto child = ChildProcess::Start(LaunchOf(args, args[0]));
  if (!child) return Fail(child.Failure().message);
  daemons_.push_back(std::move(child).Take());
  if (ready_socket.empty()) return true;
  const auto deadline = Clock::now() + timeout_;
  while (Clock::now() < deadline) {
    for (auto& d : daemons_) {
      if (!d.Running()) return Fail(Describe(d) + " exited");
    }
    struct stat st {};
    if (stat(ready_socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return Fail(args[0] + " did not open " + ready_socket.string() + ": " + Describe(daemons_.back()));
}

bool AudioStack::CreateSink() {
  return CreateNode(std::string("factory.name=support.null-audio-sink node.name=") + kNullSink +
                        " media.class=Audio/Sink object.linger=true audio.position=[FL FR]",
                    "the null sink");
}

bool AudioStack::CreateSource(const std::string& name) {
  return CreateNode("factory.name=support.null-audio-sink node.name=" + name + " node.description=\"Test microphone " +
                        name + "\" media.class=Audio/Source/Virtual object.linger=true audio.position=[MONO]",
                    "the null source " + name);
}

bool AudioStack::CreateNode(const std::string& properties, const std::string& what) {
  ChildLaunch launch = LaunchOf({"pw-cli", "create-node", "adapter", "{ " + properties + " }"}, "pw-cli");
  const fs::path log = launch.log;
  auto done = RunToEnd(std::move(launch), timeout_);
  if (!done) return Fail(done.Failure().message);
  if (done->status != 0) {
    return Fail("pw-cli could not create " + what + ": pw-cli (status " + std::to_string(done->status) +
                ", log: " + TailOf(log) + ")");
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
  auto recorder = ChildProcess::Start(stack.LaunchOf({"pw-record", "--target", kNullSink, "-P", "stream.capture.sink=true",
                                                 "--rate", std::to_string(kRecordRate), "--channels", "1", "--format",
                                                 "s16", file_.string()},
                                                name, kFavoured));
  if (!recorder) {
    error = recorder.Failure().message;
    return false;
  }
  recorder_ = std::move(recorder).Take();
  const auto deadline = Clock::now() + stack.Timeout();
  const std::uintmax_t enough = 44 + 2 * kRecordRate / 4;  // a quarter second
  while (Clock::now() < deadline) {
    if (!recorder_->Running()) {
      error = Describe(*recorder_) + " exited";
      return false;
    }
    std::error_code ec;
    if (fs::file_size(file_, ec) >= enough && !ec) return true;
    std::this_thread::sleep_for(20ms);
  }
  error = "pw-record got no sound from " + std::string(kNullSink) + ": " + Describe(*recorder_);
  return false;
}

std::optional<tools::Wav> Recording::Finish(double seconds, std::string& error) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  recorder_->Stop(SIGINT, kStopGrace);  // lets it write the WAV header's sizes
  return tools::ReadWav(file_, error);
}

}  // namespace pivrel::testing
