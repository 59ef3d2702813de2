// One relay tick of a bound session on the scripted controller (the relay
// timer's tick, Session::OnTimer): time per tick and heap allocations per
// tick, with 0, 1 and 128 buttons held, and with the bound button toggling
// every tick (a press or a release each time).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/Session.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/fake/ScriptedDevices.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Kept out of line: inlined into the same function, GCC takes the free() of
// the replacement delete for a mismatch with new (-Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pivrel;

// A view, timers and clock that do nothing: a relay tick that reads the
// controller touches none of them.
class SilentView final : public core::SessionView {
 public:
  void AppendLine(std::string_view) override {}
  void ShowErrorBox(std::string_view) override {}
  void ShowFailure(std::string_view) override {}
  void ShowControllerButtonLabel(std::string_view) override {}
  void ShowKeyLabel(std::string_view) override {}
  void ShowBound(bool) override {}
  void EnableCommands(bool) override {}
  void ShowSoundsEnabled(bool) override {}
  void ShowMicrophoneGate(bool) override {}
  void ShowMicrophoneOpen(bool) override {}
  void ShowPrompt(std::string_view) override {}
  void HidePrompt() override {}
};

class IdleTimers final : public core::SessionTimers {
 public:
  void SetRunning(core::SessionTimer, bool) override {}
};

class NoWake final : public core::ControllerWake {
 public:
  void Watch(core::Controller*) override {}
};

class FixedClock final : public core::Clock {
 public:
  std::string TimeOfDayText() override { return "00:00:00"; }
};

void RelayTick(benchmark::State& bench) {
  const int held = static_cast<int>(bench.range(0));
  const bool toggle = bench.range(1) != 0;

  SilentView view;
  IdleTimers timers;
  FixedClock clock;
  platform::fake::ScriptedInputDevices devices;
  devices.controller->button_count = 128;
  platform::fake::RecordingOutput output(nullptr);  // counts only
  platform::fake::RecordingSound sound(nullptr);
  platform::fake::MemorySettings settings;
  platform::fake::RecordingMicrophone microphone(nullptr);
  NoWake wake;
  settings.values = {{"Jbutton", "03"}, {"Keyboardkey", "0x1d"}, {"Default device", "Keyboard"}, {"Sound", "true"}};

  core::Session session({view, timers, clock, devices, output, sound, settings, microphone, wake});
  if (session.Start().outcome != core::Session::StartResult::Outcome::Started) {
    bench.SkipWithError("the session did not start");
    return;
  }
  session.ToggleBound();
  if (!session.RelayTicking()) {
    bench.SkipWithError("the relay is not ticking");
    return;
  }
  platform::fake::ControllerScript& pad = *devices.controller;
  for (int i = 0; i < held; ++i) pad.buttons.set(static_cast<std::size_t>(i));

  const long allocations_before = g_allocations.load();
  long ticks = 0;
  for (auto _ : bench) {
    if (toggle) pad.buttons.flip(3);
    session.OnTimer(core::SessionTimer::Relay);
    ++ticks;
  }
  bench.counters["allocs_per_tick"] =
      static_cast<double>(g_allocations.load() - allocations_before) / static_cast<double>(ticks);
  bench.counters["events_per_tick"] = static_cast<double>(output.events) / static_cast<double>(ticks);
}

BENCHMARK(RelayTick)
    ->ArgNames({"held", "toggle"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({128, 0})
    ->Args({4, 1});

}  // namespace

BENCHMARK_MAIN();
