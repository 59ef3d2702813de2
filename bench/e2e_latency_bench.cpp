// End-to-end latency of the real program on a real kernel: the pivrel
// binary runs with a binding to a virtual gamepad's first button, the
// relay switched on through its script hook, and each button edge is timed
// to the key edge on Pivrel's virtual output device, both read with
// monotonic evdev timestamps. Presses fall at random phases against the
// program's 33 ms relay timer. Needs a writable /dev/uinput (run it through
// tests/vm/run-in-vm.sh; scripts/bench-e2e.sh does).
//
//   pivrel_e2e_latency_bench [PRESSES] [--binary PATH]
#include <linux/input.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/PivrelRun.h"
#include "support/VirtualDevice.h"
#include "Percentiles.h"

namespace {

using pivrel::bench::PrintPercentiles;
using namespace pivrel::testing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kButton = BTN_SOUTH;  // joystick button 0 of the pad below
constexpr int kKey = KEY_LEFTCTRL;  // DirectInput code 0x1d

double Micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

struct Edge {
  int value;
  double us;
};


// Moves every pending key event of `reader` into `edges`: the kernel keeps
// only a few dozen events per reader.
void Collect(EventReader& reader, int code, std::vector<Edge>& edges, milliseconds wait) {
  while (auto ev = reader.Next(wait)) {
    if (ev->type == EV_KEY && ev->code == code) edges.push_back({ev->value, Micros(ev->time)});
    wait = milliseconds(0);
  }
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int presses = 200;
  std::string binary = PIVREL_BINARY;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--binary" && i + 1 < argc) {
      binary = argv[++i];
    } else {
      presses = std::atoi(argv[i]);
    }
  }
  if (presses <= 0) return Fail("usage: pivrel_e2e_latency_bench [PRESSES] [--binary PATH]");
  if (!KernelAvailable()) return Fail("needs a writable /dev/uinput");

  char pattern[] = "/tmp/pivrel-e2e-bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return Fail("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  struct RemoveDir {
    std::filesystem::path dir;
    ~RemoveDir() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } remove_dir{dir};

  // The binding as the program stores it: button 00 to the left Ctrl key,
  // sounds off.
  std::filesystem::create_directories(dir / "config" / "Zeq Software");
  std::ofstream(dir / "config" / "Zeq Software" / "Pivrel.conf")
      << "[General]\nJbutton=00\nKeyboardkey=0x1d\nMouseButton=0\nDefault%20device=Keyboard\nSound=false\n";

  VirtualDevice pad({"e2e latency gamepad",
                     {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START},
                     {ABS_X, ABS_Y},
                     {},
                     {}});
  PivrelRun run(binary, dir / "config", dir / "script.txt");
  if (!run.Do("wait main-shown", seconds(180)) || !run.Do("wait Label1 Key 0x1d", seconds(30)) ||
      !run.Do("click Button1", seconds(30)) || !run.Do("wait Button1 Unbind", seconds(30))) {
    return Fail(run.Error());
  }
  const std::string out_node = FindEventNodeByName("Pivrel virtual input");
  if (out_node.empty()) return Fail("no device named 'Pivrel virtual input'");
  EventReader pad_reader(pad.Node(), /*monotonic=*/true);
  EventReader out_reader(out_node, /*monotonic=*/true);

  // Held 100..200 ms, then 100..200 ms apart: random phases against the
  // 33 ms timer, and long enough that a late tick still sees each edge.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> gap_us(100000, 200000);
  std::vector<Edge> pad_edges, out_edges;
  for (int edge = 0; edge < 2 * presses; ++edge) {
    const auto next = Clock::now() + std::chrono::microseconds(gap_us(random));
    while (Clock::now() < next) {
      Collect(pad_reader, kButton, pad_edges, milliseconds(0));
      Collect(out_reader, kKey, out_edges, milliseconds(2));
    }
    pad.Emit(EV_KEY, kButton, edge % 2 == 0 ? 1 : 0);
  }
  const auto settle = Clock::now() + milliseconds(1000);
  while (Clock::now() < settle) {
    Collect(pad_reader, kButton, pad_edges, milliseconds(0));
    Collect(out_reader, kKey, out_edges, milliseconds(10));
  }
  const bool quit = run.Do("quit", seconds(30));
  const int status = quit ? run.WaitForExit(seconds(60)) : -1;

  // Each output edge answers the last gamepad edge of the same direction
  // before it: that is the state the relay saw.
  std::vector<double> press_ms, release_ms;
  std::vector<bool> answered(pad_edges.size(), false);
  std::size_t p = 0;
  for (const Edge& out : out_edges) {
    std::optional<std::size_t> cause;
    while (p < pad_edges.size() && pad_edges[p].us <= out.us) {
      if (pad_edges[p].value == out.value) cause = p;
      ++p;
    }
    if (!cause) continue;  // a stray edge: shows in the counts below
    answered[*cause] = true;
    ((out.value != 0) ? press_ms : release_ms).push_back((out.us - pad_edges[*cause].us) / 1000.0);
  }
  std::vector<double> all = press_ms;
  all.insert(all.end(), release_ms.begin(), release_ms.end());

  std::printf("pivrel end to end (gamepad button event -> emitted key event, program's 33 ms timer):\n");
  PrintPercentiles("  press", press_ms);
  PrintPercentiles("  release", release_ms);
  PrintPercentiles("  all edges", all);
  std::printf("  gamepad edges %zu, emitted edges %zu, paired %zu\n", pad_edges.size(), out_edges.size(), all.size());
  // A press the relay never saw: no tick ran while it was held (a polling
  // relay cannot see it).
  for (std::size_t i = 0; i + 1 < pad_edges.size(); ++i) {
    if (pad_edges[i].value == 1 && !answered[i]) {
      std::printf("  missed press %zu: held %.1f ms\n", i / 2, (pad_edges[i + 1].us - pad_edges[i].us) / 1000.0);
    }
  }
  std::printf("  with punctual ticks the figure is uniform on 0..33 ms: p50 16.5, p95 31.4, p99 32.7, max 33\n");
  std::printf("  program exit status: %d\n", status);
  if (!quit || status != 0) return Fail(run.Error());
  return 0;
}
