// End-to-end latency of the relay on a real kernel: a virtual gamepad's
// button event to the key event of Pivrel's virtual output device, both
// read with monotonic evdev timestamps, while the relay ticks every 33 ms as
// the program's timer does. Also the cost of one controller read on a real
// event node. Needs a writable /dev/uinput (run it through
// tests/vm/run-in-vm.sh).
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "core/Relay.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/UinputOutput.h"
#include "support/VirtualDevice.h"

namespace {

using pivrel::bench::PrintPercentiles;
using namespace pivrel;
using Clock = std::chrono::steady_clock;

namespace gnu_linux = platform::gnu_linux;

class NoSound final : public core::Sound {
 public:
  void Play(core::RadioSound) override {}
};

void ReportOutputFailure(const gnu_linux::PlatformProblem& problem) {
  if (const auto* failed = std::get_if<gnu_linux::OutputFailed>(&problem)) {
    std::fprintf(stderr, "output failed: %s: %s: %s\n", failed->failure.subject.c_str(), failed->failure.call.c_str(),
                 std::strerror(failed->failure.error_number));
  }
}

double Micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

// Busy-waits instead of sleeping: under software emulation the guest's
// timer wake-ups come late by tens of milliseconds, which says nothing
// about the relay; spinning shows the figure with punctual ticks.
bool g_spin = false;

void SleepUntil(Clock::time_point t) {
  if (g_spin) {
    while (Clock::now() < t) {
    }
    return;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}


}  // namespace

int main(int argc, char** argv) {
  int presses = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--spin") {
      g_spin = true;
    } else {
      presses = std::atoi(argv[i]);
    }
  }
  if (!testing::KernelAvailable()) {
    std::fprintf(stderr, "needs a writable /dev/uinput\n");
    return 2;
  }

  testing::VirtualDevice pad({"latency gamepad",
                              {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START},
                              {ABS_X, ABS_Y},
                              {},
                              {}});
  gnu_linux::SystemFailure failure;
  auto output = gnu_linux::UinputOutput::Create("/dev/uinput", ReportOutputFailure, failure);
  if (!output) {
    std::fprintf(stderr, "no uinput output: %s: %s: %s\n", failure.subject.c_str(), failure.call.c_str(),
                 std::strerror(failure.error_number));
    return 1;
  }
  const std::string out_node = testing::FindEventNodeByName(std::string(gnu_linux::kVirtualDeviceName));

  // Readers with monotonic timestamps on both ends, opened before anything
  // is emitted.
  testing::EventReader pad_reader(pad.Node(), /*monotonic=*/true);
  testing::EventReader out_reader(out_node, /*monotonic=*/true);

  NoSound sound;
  std::unique_ptr<gnu_linux::EvdevController> controller = gnu_linux::EvdevController::Open(pad.Node(), &failure);
  if (!controller) {
    std::fprintf(stderr, "the virtual gamepad cannot be read: %s: %s: %s\n", failure.subject.c_str(),
                 failure.call.c_str(), failure.detail.c_str());
    return 1;
  }
  constexpr int kBoundButton = 0;  // BTN_SOUTH is the first button
  const core::OutputTarget target = *core::SupportedKey(0x1D);
  core::Relay relay(*output, sound);

  // Cost of one tick's device work on a real node.
  controller->Read();  // starts reading
  {
    constexpr int kReads = 20000;
    const auto start = Clock::now();
    for (int i = 0; i < kReads; ++i) controller->Read();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kReads;
    std::printf("controller Read on a real node: %.2f us per read (%d reads)\n", us, kReads);
  }

  // Presses at random phases against the 33 ms tick; each held 60..150 ms,
  // then 60..150 ms apart.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> gap_us(60000, 150000);
  const auto tick = std::chrono::milliseconds(33);
  auto next_tick = Clock::now() + tick;
  auto next_edge = Clock::now() + std::chrono::microseconds(gap_us(random));
  bool down = false;
  int edges = 0;
  std::vector<double> press_ms, release_ms, tick_late_ms, in_tick_ms;
  while (edges < 2 * presses) {
    if (next_edge < next_tick) {
      SleepUntil(next_edge);
      down = !down;
      down ? pad.Press(BTN_SOUTH) : pad.Release(BTN_SOUTH);
      ++edges;
      next_edge += std::chrono::microseconds(gap_us(random));
    } else {
      SleepUntil(next_tick);
      const auto tick_start = Clock::now();
      tick_late_ms.push_back(std::chrono::duration<double, std::milli>(tick_start - next_tick).count());
      relay.OnRead(controller->Read(), kBoundButton, target, false);
      // steady_clock is CLOCK_MONOTONIC, the clock of the evdev timestamps.
      const double tick_start_us =
          std::chrono::duration<double, std::micro>(tick_start.time_since_epoch()).count();
      next_tick += tick;
      // Pair the gamepad's edges with the relay's output events.
      for (;;) {
        auto out = out_reader.Next(std::chrono::milliseconds(0));
        if (!out) break;
        if (out->type != EV_KEY) continue;
        auto in = pad_reader.Next(std::chrono::milliseconds(0));
        while (in && (in->type != EV_KEY || in->value != out->value)) in = pad_reader.Next(std::chrono::milliseconds(0));
        if (!in) break;
        const double latency = (Micros(out->time) - Micros(in->time)) / 1000.0;
        (out->value ? press_ms : release_ms).push_back(latency);
        in_tick_ms.push_back((Micros(out->time) - tick_start_us) / 1000.0);
      }
    }
  }
  relay.ReleaseHeld(false);

  std::printf("relay end to end (gamepad button event -> emitted key event, 33 ms tick, %s):\n",
              g_spin ? "ticks by busy-waiting" : "ticks by sleeping");
  PrintPercentiles("  press", press_ms);
  PrintPercentiles("  release", release_ms);
  std::vector<double> all = press_ms;
  all.insert(all.end(), release_ms.begin(), release_ms.end());
  PrintPercentiles("  all edges", all);
  // Anything beyond 33 ms comes from ticks that woke late (the machine, not
  // the relay): this shows how late they were.
  PrintPercentiles("tick wake-up lateness", tick_late_ms);
  // The relay's own share: from the start of the tick that saw the edge to
  // the emitted event.
  PrintPercentiles("tick start -> emitted event", in_tick_ms);
  return 0;
}
