// One relay tick on the scripted controller: time per tick and heap
// allocations per tick, with 0, 1 and 128 buttons held, and with the bound
// button toggling every tick (a press or a release each time).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/fake/ScriptedInput.h"
#include "relay/BindingTables.h"
#include "relay/RelayEngine.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pivrel;

class CountingSink final : public platform::EventSink {
 public:
  void KeyEvent(std::uint8_t, std::uint8_t, std::uint32_t) override { ++events; }
  void MouseEvent(std::uint32_t, std::uint32_t) override { ++events; }
  long events = 0;
};

class SilentSound final : public platform::SoundPlayer {
 public:
  void PlayAsync(std::string_view) override {}
};

class SilentLog final : public relay::TaskMonitor {
 public:
  void AppendLogLine(std::string_view) override {}
};

class NoBox final : public relay::ErrorBox {
 public:
  void ShowError(std::string_view) override {}
};

void RelayTick(benchmark::State& bench) {
  const int held = static_cast<int>(bench.range(0));
  const bool toggle = bench.range(1) != 0;

  platform::fake::ScriptedInputSystem devices;
  devices.journal = nullptr;  // no journal: nothing allocated per call
  auto pad = devices.AddController("pad", 128);
  relay::AppState state;
  std::unique_ptr<platform::InputRoot> root;
  devices.Factory()(root);
  root->CreateDevice(platform::DeviceGuid{"pad"}, state.JoystickDevice);
  state.JoystickDevice->Acquire();

  NoBox box;
  state.BoundJoyButton = "03";
  state.TargetDevice = "Keyboard";
  state.SoundOn = 1;
  relay::ApplyBinding(state.TargetDevice, "0x1d", state.Output, box);
  for (int i = 0; i < held; ++i) pad->buttons[static_cast<std::size_t>(i)] = 0x80;

  CountingSink sink;
  SilentSound sound;
  SilentLog log;
  relay::RelayEngine engine(state, sink, sound, log);

  const long allocations_before = g_allocations.load();
  long ticks = 0;
  for (auto _ : bench) {
    if (toggle) pad->buttons[3] ^= 0x80;
    engine.PollBoundButton();
    ++ticks;
  }
  bench.counters["allocs_per_tick"] =
      static_cast<double>(g_allocations.load() - allocations_before) / static_cast<double>(ticks);
  bench.counters["events_per_tick"] = static_cast<double>(sink.events) / static_cast<double>(ticks);
}

BENCHMARK(RelayTick)
    ->ArgNames({"held", "toggle"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({128, 0})
    ->Args({4, 1});

}  // namespace

BENCHMARK_MAIN();
