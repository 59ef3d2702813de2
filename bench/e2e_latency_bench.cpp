// End-to-end latency of the real program on a real kernel: the pivrel
// binary (its test build) runs with a binding of a virtual gamepad's first
// button to left Ctrl, and each button edge is timed to the key edge on
// Pivrel's virtual output device, both read with monotonic evdev
// timestamps. In one run it measures the machine's floor (a bare thread
// woken by the pad's events), the program as it ships (woken by the
// controller's events) and the program kept to its 33 ms relay tick (the
// test build's PIVREL_TEST_TICK_ONLY), then, where it can start a real Xorg
// (root, in the test VM), the same keys as a focused X client gets them,
// beside QJoyPad bound to the same button of the same pad. Presses fall at
// random phases against the relay's tick. Needs a writable /dev/uinput (run
// it through tests/vm/run-in-vm.sh; scripts/bench-e2e.sh does).
//
//   pivrel_e2e_latency_bench [PRESSES] [--binary PATH] [--no-x]
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Percentiles.h"
#include "RealXorg.h"
#include "e2e/PivrelRun.h"
#include "support/VirtualDevice.h"

namespace {

using pivrel::bench::KeyStamper;
using pivrel::bench::PrintPercentiles;
using pivrel::bench::RealXorg;
using namespace pivrel::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kButton = BTN_SOUTH;  // joystick button 0 of the pad below
constexpr int kKey = KEY_LEFTCTRL;  // DirectInput code 0x1d
constexpr int kXKeycode = kKey + 8;  // the same key as X numbers it

double Micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

struct Edge {
  int value;
  double us;  // CLOCK_MONOTONIC
};

// Latencies of one path, in milliseconds.
struct PathFigures {
  std::vector<double> press, release;
  std::size_t pad_edges = 0, out_edges = 0;
  std::vector<std::string> missed;
  std::vector<double> All() const {
    std::vector<double> all = press;
    all.insert(all.end(), release.begin(), release.end());
    return all;
  }
};

// Each output edge answers the last gamepad edge of the same direction at
// or before `out.us + slack_us` (the output's own uncertainty): that is the
// state the relay saw.
PathFigures Pair(const std::vector<Edge>& pad, const std::vector<Edge>& out, double slack_us = 0) {
  PathFigures figures;
  figures.pad_edges = pad.size();
  figures.out_edges = out.size();
  std::vector<bool> answered(pad.size(), false);
  std::size_t p = 0;
  std::optional<std::size_t> last_press, last_release;
  for (const Edge& o : out) {
    while (p < pad.size() && pad[p].us <= o.us + slack_us) {
      (pad[p].value != 0 ? last_press : last_release) = p;
      ++p;
    }
    const std::optional<std::size_t> cause = o.value != 0 ? last_press : last_release;
    if (!cause || answered[*cause]) continue;  // a stray edge: shows in the counts
    answered[*cause] = true;
    (o.value != 0 ? figures.press : figures.release).push_back((o.us - pad[*cause].us) / 1000.0);
  }
  for (std::size_t i = 0; i + 1 < pad.size(); ++i) {
    if (pad[i].value == 1 && !answered[i]) {
      char line[96];
      std::snprintf(line, sizeof line, "press %zu (held %.1f ms)", i / 2, (pad[i + 1].us - pad[i].us) / 1000.0);
      figures.missed.emplace_back(line);
    }
  }
  return figures;
}

void PrintPath(const char* name, const PathFigures& f) {
  std::printf("%s\n", name);
  PrintPercentiles("    press", f.press);
  PrintPercentiles("    release", f.release);
  PrintPercentiles("    all edges", f.All());
  std::printf("    gamepad edges %zu, output edges %zu, paired %zu, presses missed %zu\n", f.pad_edges, f.out_edges,
              f.All().size(), f.missed.size());
  for (const std::string& m : f.missed) std::printf("    missed %s\n", m.c_str());
}

double Percentile(std::vector<double> ms, double p) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

// Moves every pending key event of `reader` into `edges`: the kernel keeps
// only a few dozen events per reader.
void Collect(EventReader& reader, int code, std::vector<Edge>& edges, milliseconds wait) {
  while (auto ev = reader.Next(wait)) {
    if (ev->type == EV_KEY && ev->code == code) edges.push_back({ev->value, Micros(ev->time)});
    wait = milliseconds(0);
  }
}

// `presses` presses of the pad's button, held 80..160 ms and 80..160 ms
// apart: random phases against the 33 ms tick. `collect` takes what the
// outputs have (waiting up to the time given) while the presses go on and
// for a second after.
std::vector<Edge> Press(VirtualDevice& pad, int presses, unsigned seed,
                        const std::function<void(milliseconds)>& collect) {
  EventReader pad_reader(pad.Node(), /*monotonic=*/true);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> gap_us(80000, 160000);
  std::vector<Edge> pad_edges;
  for (int edge = 0; edge < 2 * presses; ++edge) {
    const auto next = Clock::now() + std::chrono::microseconds(gap_us(random));
    while (Clock::now() < next) {
      Collect(pad_reader, kButton, pad_edges, milliseconds(0));
      collect(milliseconds(2));
    }
    pad.Emit(EV_KEY, kButton, edge % 2 == 0 ? 1 : 0);
  }
  const auto settle = Clock::now() + milliseconds(1000);
  while (Clock::now() < settle) {
    Collect(pad_reader, kButton, pad_edges, milliseconds(0));
    collect(milliseconds(10));
  }
  return pad_edges;
}

// The key events a focused X client got, as edges on the monotonic clock:
// the server's millisecond taken at its middle (so +-0.5 ms).
std::vector<Edge> XEdges(const std::vector<KeyStamper::Stamp>& stamps) {
  std::vector<Edge> edges;
  for (const auto& s : stamps) {
    if (s.keycode == kXKeycode) edges.push_back({s.press ? 1 : 0, (static_cast<double>(s.server_ms) + 0.5) * 1000});
  }
  return edges;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

struct Scratch {
  std::filesystem::path dir;
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// Why a real Xorg and the peer cannot run here; empty when they can.
std::string WhyNoX() {
  if (::geteuid() != 0) return "not root (Xorg must open the input node itself)";
  if (::access("/usr/lib/xorg/Xorg", X_OK) != 0) return "no /usr/lib/xorg/Xorg (xserver-xorg-core)";
  if (::access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0) return "no xserver-xorg-video-dummy";
  if (::access("/usr/lib/xorg/modules/input/evdev_drv.so", R_OK) != 0) return "no xserver-xorg-input-evdev";
  return {};
}

struct PivrelPath {
  PathFigures kernel;  // at Pivrel's output node
  std::optional<PathFigures> x;  // at the focused X client
  int exit_status = -1;
};

// One run of the program: bound, `presses` presses, quit.
std::optional<PivrelPath> MeasurePivrel(const std::string& binary, const std::filesystem::path& dir, bool tick_only,
                                        bool with_x, VirtualDevice& pad, int presses, std::string& why) {
  std::filesystem::create_directories(dir / "config" / "Zeq Software");
  // The binding as the program stores it: button 00 to the left Ctrl key,
  // sounds off.
  std::ofstream(dir / "config" / "Zeq Software" / "Pivrel.conf")
      << "[General]\nJbutton=00\nKeyboardkey=0x1d\nMouseButton=0\nDefault%20device=Keyboard\nSound=false\n";
  PivrelRunOptions options;
  if (tick_only) options.environment.push_back("PIVREL_TEST_TICK_ONLY=1");
  PivrelRun run(binary, dir / "config", dir / "script.txt", options);
  if (!run.Do("wait main-shown", seconds(180)) || !run.Do("wait Label1 Key 0x1d", seconds(30)) ||
      !run.Do("click Button1", seconds(30)) || !run.Do("wait Button1 Unbind", seconds(30))) {
    why = run.Error();
    return std::nullopt;
  }
  const std::string out_node = FindEventNodeByName("Pivrel virtual input");
  if (out_node.empty()) {
    why = "no device named 'Pivrel virtual input'";
    return std::nullopt;
  }
  std::optional<RealXorg> xorg;
  std::unique_ptr<KeyStamper> stamper;
  if (with_x) {
    auto started = RealXorg::Start({dir / "xorg", out_node});
    if (!started) {
      why = started.Failure().message;
      return std::nullopt;
    }
    xorg.emplace(std::move(started).Take());
    stamper = KeyStamper::Open(xorg->Display(), why);
    if (!stamper) return std::nullopt;
  }
  // The test build's script runner looks for commands every 20 ms; the
  // shipped program has none, so it rests while the presses go on.
  const int pause_ms = 2 * presses * 160 + 5000;
  if (!run.Do("pause " + std::to_string(pause_ms), seconds(30))) {
    why = run.Error();
    return std::nullopt;
  }
  EventReader out_reader(out_node, /*monotonic=*/true);
  std::vector<Edge> out_edges;
  std::vector<KeyStamper::Stamp> stamps;
  const std::vector<Edge> pad_edges = Press(pad, presses, 12345, [&](milliseconds wait) {
    Collect(out_reader, kKey, out_edges, wait);
    if (stamper) stamper->Collect(stamps);
  });
  PivrelPath path;
  path.kernel = Pair(pad_edges, out_edges);
  if (stamper) path.x = Pair(pad_edges, XEdges(stamps), 500);
  stamper.reset();
  if (xorg) xorg->Stop();
  const bool quit = run.Do("quit", seconds(30 + pause_ms / 1000));
  path.exit_status = quit ? run.WaitForExit(seconds(60)) : -1;
  if (!quit || path.exit_status != 0) {
    why = run.Error();
    return std::nullopt;
  }
  return path;
}

// The floor under every path here: a bare thread blocked in poll() on the
// pad's node, woken by the same events, from the event's kernel time to the
// thread running again. Whatever any program adds comes on top of it.
std::vector<double> MeasureWakeFloor(VirtualDevice& pad, int presses) {
  const int fd = ::open(pad.Node().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  int clock = CLOCK_MONOTONIC;
  ::ioctl(fd, EVIOCSCLOCKID, &clock);
  std::vector<double> woken_ms;
  std::atomic<bool> stop{false};
  std::thread waiter([&] {
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const double now_us = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
      input_event ev{};
      while (::read(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev)) {
        if (ev.type == EV_KEY && ev.code == kButton) woken_ms.push_back((now_us - Micros(ev.time)) / 1000.0);
      }
    }
  });
  Press(pad, presses, 12345, [](milliseconds wait) { std::this_thread::sleep_for(wait); });
  stop = true;
  waiter.join();
  ::close(fd);
  return woken_ms;
}

// The peer: QJoyPad reading the pad's joystick node (/dev/input/js*) and
// sending Ctrl through XTest, bound to the same button.
std::optional<PathFigures> MeasureQJoyPad(const std::filesystem::path& dir, VirtualDevice& pad, int presses,
                                          std::string& why) {
  std::error_code missing;
  if (!std::filesystem::exists("/usr/bin/qjoypad", missing)) {
    why = "qjoypad is not installed";
    return std::nullopt;
  }
  // The pad's joystick node, made by the joydev module.
  std::string js_node;
  const std::string event_name = pad.Node().substr(pad.Node().rfind('/') + 1);
  for (const auto& entry :
       std::filesystem::directory_iterator("/sys/class/input/" + event_name + "/device", missing)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("js", 0) == 0) js_node = "/dev/input/" + name;
  }
  if (js_node.empty()) {
    why = "the pad has no joystick node (is the joydev module loaded?)";
    return std::nullopt;
  }
  auto started = RealXorg::Start({dir / "xorg", {}});
  if (!started) {
    why = started.Failure().message;
    return std::nullopt;
  }
  RealXorg xorg = std::move(started).Take();
  auto stamper = KeyStamper::Open(xorg.Display(), why);
  if (!stamper) return std::nullopt;

  // A layout of one binding: its first joystick's button 1 (joystick button
  // 0) to X keycode 37, left Ctrl. QJoyPad numbers joysticks from js0.
  const std::filesystem::path home = dir / "home";
  std::filesystem::create_directories(home / ".qjoypad3");
  const int js_number = std::atoi(js_node.c_str() + js_node.rfind("js") + 2);
  std::ofstream(home / ".qjoypad3" / "bench.lyt") << "# QJoyPad 4.3 Layout File\n\nJoystick " << js_number + 1
                                                   << " {\n\tButton 1: key " << kXKeycode << "\n}\n";
  ChildLaunch launch;
  launch.argv = {"/usr/bin/qjoypad", "--notray", "--device=/dev/input", "bench"};
  launch.environment = std::vector<std::string>{"DISPLAY=" + xorg.Display(), "HOME=" + home.string(),
                                                "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + (dir / "run").string()};
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  launch.stdout_to = ChildLaunch::Stdout::File;
  launch.stderr_to = ChildLaunch::Stderr::AsStdout;
  launch.log = dir / "qjoypad.log";
  auto peer = ChildProcess::Start(std::move(launch));
  if (!peer) {
    why = peer.Failure().message;
    return std::nullopt;
  }
  // Ready once it has the joystick node open.
  const auto deadline = Clock::now() + seconds(120);
  bool opened = false;
  while (!opened && Clock::now() < deadline && peer->Running()) {
    const std::string fds = "/proc/" + std::to_string(peer->Pid()) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, missing)) {
      std::error_code unreadable;
      if (std::filesystem::read_symlink(fd.path(), unreadable) == js_node) opened = true;
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  if (!opened) {
    why = "qjoypad did not open " + js_node + ": " + peer->LogTail();
    return std::nullopt;
  }
  std::this_thread::sleep_for(seconds(2));  // its layout loaded and its timers running
  std::vector<KeyStamper::Stamp> stamps;
  const std::vector<Edge> pad_edges = Press(pad, presses, 12345, [&](milliseconds wait) {
    stamper->Collect(stamps);
    std::this_thread::sleep_for(wait);
  });
  stamper->Collect(stamps);
  peer->Stop();
  stamper.reset();
  xorg.Stop();
  return Pair(pad_edges, XEdges(stamps), 500);
}

}  // namespace

int main(int argc, char** argv) {
  int presses = 300;
  bool with_x = true;
  std::string binary = PIVREL_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--binary" && i + 1 < argc) {
      binary = argv[++i];
    } else if (arg == "--no-x") {
      with_x = false;
    } else {
      presses = std::atoi(argv[i]);
    }
  }
  if (presses <= 0) return Fail("usage: pivrel_e2e_latency_bench [PRESSES] [--binary PATH] [--no-x]");
  if (!KernelAvailable()) return Fail("needs a writable /dev/uinput");
  std::string no_x = with_x ? WhyNoX() : "not asked for (--no-x)";

  char pattern[] = "/tmp/pivrel-e2e-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return Fail("mkdtemp failed");
  const Scratch scratch{pattern};

  VirtualDevice pad({"e2e latency gamepad",
                     {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START},
                     {ABS_X, ABS_Y},
                     {},
                     {}});
  const std::vector<double> floor = MeasureWakeFloor(pad, presses);
  std::string why;
  const auto woken = MeasurePivrel(binary, scratch.dir / "woken", false, no_x.empty(), pad, presses, why);
  if (!woken) return Fail("pivrel (woken by events): " + why);
  const auto tick = MeasurePivrel(binary, scratch.dir / "tick", true, no_x.empty(), pad, presses, why);
  if (!tick) return Fail("pivrel (tick only): " + why);

  std::printf("controller event -> emitted key event, kernel evdev timestamps (CLOCK_MONOTONIC) on both sides,\n"
              "%d presses per path, one run:\n",
              presses);
  std::printf("  the machine's floor: a bare thread blocked in poll() on the pad's node, event to running:\n");
  PrintPercentiles("    all edges", floor);
  PrintPath("  pivrel, woken by the controller's events (as shipped):", woken->kernel);
  PrintPath("  pivrel, 33 ms relay tick only (test build switch):", tick->kernel);
  const double p50_woken = Percentile(woken->kernel.All(), 0.5);
  const double p50_tick = Percentile(tick->kernel.All(), 0.5);
  std::printf("  tick only / woken at p50: %.1fx (p99 %.1fx)\n", p50_woken > 0 ? p50_tick / p50_woken : 0.0,
              Percentile(woken->kernel.All(), 0.99) > 0
                  ? Percentile(tick->kernel.All(), 0.99) / Percentile(woken->kernel.All(), 0.99)
                  : 0.0);

  if (no_x.empty()) {
    std::optional<PathFigures> peer = MeasureQJoyPad(scratch.dir / "qjoypad", pad, presses, why);
    std::printf("\ncontroller event -> KeyPress/KeyRelease at a focused X client of a real Xorg (dummy video),\n"
                "the X event's server time (CLOCK_MONOTONIC, whole ms, taken at +0.5 ms) against the\n"
                "controller's kernel event time; Pivrel's key read by Xorg's evdev driver, QJoyPad's sent\n"
                "through XTest:\n");
    PrintPath("  pivrel, woken by events:", *woken->x);
    PrintPath("  pivrel, tick only:", *tick->x);
    if (peer) {
      PrintPath("  qjoypad (joydev, XTest):", *peer);
    } else {
      std::printf("  qjoypad: not measured: %s\n", why.c_str());
    }
  } else {
    std::printf("\nno real X server and peer: %s\n", no_x.c_str());
  }
  std::printf("program exit status: %d, %d\n", woken->exit_status, tick->exit_status);
  return 0;
}
