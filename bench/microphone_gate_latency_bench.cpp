// Latency of the microphone gate on a real sound server: a session with a
// scripted controller and the real libpulse microphone, against a private
// PipeWire with its PulseAudio server and a null source (never the user's).
// Each press is timed from the relay tick that reads the bound button down
// to the server announcing the source unmuted (seen by a second client, so
// the figure includes that client's notification); each release likewise to
// muted. Also the relay tick's own time on the user-interface thread with
// the gate's request in it. Presses come at random gaps of 20 to 120 ms.
//
//   pivrel_microphone_gate_latency_bench [PRESSES]
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Percentiles.h"
#include "core/Session.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/fake/ScriptedDevices.h"
#include "platform/linux/PulseMicrophone.h"
#include "support/AudioStack.h"
#include "support/SessionRecorders.h"
#include "support/SoundServerProbe.h"

namespace {

using namespace pivrel;
using Clock = std::chrono::steady_clock;

constexpr const char* kSource = "pivrel-bench-mic";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int presses = argc > 1 ? std::atoi(argv[1]) : 200;

  testing::AudioStack stack;
  if (!stack.Start() || !stack.CreateSource(kSource)) return Fail(stack.Error());
  const std::string server = "unix:" + stack.PulseSocket().string();
  testing::SoundServerProbe probe(server, std::chrono::seconds(10));
  if (!probe.Error().empty()) return Fail(probe.Error());
  for (int i = 0; i < 100 && !probe.Muted(kSource); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!probe.SetDefaultSource(kSource) || !probe.SetMuted(kSource, false)) return Fail("cannot set up the source");

  testing::RecordingSessionView view;
  testing::ManualTimers timers;
  testing::FixedClock clock;
  platform::fake::ScriptedInputDevices devices;
  platform::fake::RecordingOutput output(nullptr);
  platform::fake::RecordingSound sound(nullptr);
  platform::fake::MemorySettings settings;
  settings.values = {{"Jbutton", "00"}, {"Microphone gate", "true"}};
  platform::gnu_linux::PulseMicrophone microphone({.state_file = {}, .server = server, .listener = nullptr,
                                                    .on_problem = {}});
  testing::RecordingControllerWake wake;  // the bench drives the relay by its tick
  core::Session session({view, timers, clock, devices, output, sound, settings, microphone, wake});
  if (session.Start().outcome != core::Session::StartResult::Outcome::Started) return Fail("the session did not start");

  std::size_t mark = probe.Mark();
  session.ToggleBound();  // arms: the source goes silent
  if (!probe.WaitForMuted(mark, kSource, true, std::chrono::seconds(10))) return Fail("the gate did not arm");

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> gap_ms(20, 120);
  std::vector<double> unmute, mute, tick;
  for (int i = 0; i < presses; ++i) {
    for (const bool down : {true, false}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
      devices.controller->buttons.reset();
      if (down) devices.controller->buttons.set(0);
      mark = probe.Mark();
      const Clock::time_point read_at = Clock::now();
      session.OnTimer(core::SessionTimer::Relay);
      tick.push_back(Ms(Clock::now() - read_at));
      const auto heard = probe.WaitForMuted(mark, kSource, !down, std::chrono::seconds(5));
      if (!heard) return Fail(down ? "a press did not unmute the source" : "a release did not mute the source");
      (down ? unmute : mute).push_back(Ms(*heard - read_at));
    }
  }
  session.Close();
  bench::PrintPercentiles("press to source unmuted", unmute);
  bench::PrintPercentiles("release to source muted", mute);
  bench::PrintPercentiles("relay tick with the gate (UI)", tick);
  return 0;
}
