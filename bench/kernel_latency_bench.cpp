// End-to-end latency of the relay on a real kernel: a virtual gamepad's
// button event to the key event of Pivrel's virtual output device, both
// read with monotonic evdev timestamps, while the relay engine ticks every
// 33 ms as the program's timer does. Also the cost of one Poll +
// GetDeviceState on a real event node. Needs a writable /dev/uinput (run it
// through tests/vm/run-in-vm.sh).
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "native/VirtualDevice.h"
#include "platform/fake/RecordingOutput.h"
#include "platform/native/EvdevInput.h"
#include "platform/native/UinputEventSink.h"
#include "relay/BindingTables.h"
#include "relay/RelayEngine.h"
#include "Percentiles.h"

namespace {

using pivrel::bench::PrintPercentiles;
using namespace pivrel;
using Clock = std::chrono::steady_clock;

class NoLog final : public relay::TaskMonitor {
 public:
  void AppendLogLine(std::string_view line) override {
    std::fprintf(stderr, "task monitor: %.*s\n", static_cast<int>(line.size()), line.data());
  }
};
class NoBox final : public relay::ErrorBox {
 public:
  void ShowError(std::string_view text) override {
    std::fprintf(stderr, "error box: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};
class NoSound final : public platform::SoundPlayer {
 public:
  void PlayAsync(std::string_view) override {}
};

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
  platform::native::OutputFailure failure;
  auto sink = platform::native::UinputEventSink::Create("/dev/uinput", failure);
  if (!sink) {
    std::fprintf(stderr, "no uinput sink: %s\n", failure.Describe().c_str());
    return 1;
  }
  const std::string out_node = testing::FindEventNodeByName(std::string(platform::native::UinputEventSink::kDeviceName));

  // Readers with monotonic timestamps on both ends, opened before anything
  // is emitted.
  testing::EventReader pad_reader(pad.Node(), /*monotonic=*/true);
  testing::EventReader out_reader(out_node, /*monotonic=*/true);

  relay::AppState state;
  NoLog log;
  NoBox box;
  NoSound sound;
  std::unique_ptr<platform::InputRoot> root;
  platform::native::MakeEvdevInputRootFactory()(root);
  bool found = false;
  root->EnumDevices(
      platform::DI8DEVCLASS_GAMECTRL,
      [&](const platform::DeviceInstance& instance) {
        if (instance.productName != "latency gamepad") return platform::EnumAction::Continue;
        found = root->CreateDevice(instance.guidInstance, state.JoystickDevice).Succeeded();
        return platform::EnumAction::Stop;
      },
      platform::DIEDFL_ATTACHEDONLY);
  if (!found) {
    std::fprintf(stderr, "the virtual gamepad was not found\n");
    return 1;
  }
  state.JoystickDevice->SetDataFormat(platform::DataFormat::Joystick2);
  state.BoundJoyButton = "00";  // BTN_SOUTH is the first button
  state.TargetDevice = "Keyboard";
  relay::ApplyBinding(state.TargetDevice, "0x1d", state.Output, box);
  relay::RelayEngine engine(state, *sink, sound, log);

  // Cost of one tick's device work on a real node.
  state.JoystickDevice->Acquire();
  {
    constexpr int kReads = 20000;
    platform::DIJOYSTATE2 js{};
    const auto start = Clock::now();
    for (int i = 0; i < kReads; ++i) {
      state.JoystickDevice->Poll();
      platform::GetJoystickState(*state.JoystickDevice, js);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kReads;
    std::printf("Poll + GetDeviceState on a real node: %.2f us per call pair (%d pairs)\n", us, kReads);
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
      engine.PollBoundButton();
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
  engine.ReleaseHeld();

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
