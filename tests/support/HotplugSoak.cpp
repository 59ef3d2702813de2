#include "support/HotplugSoak.h"

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/Session.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/linux/EvdevInputDevices.h"
#include "support/SessionRecorders.h"
#include "support/VirtualDevice.h"

namespace pivrel::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPadName = "pivrel soak pad";

// Counts instead of keeping, so that a long soak holds nothing more at its
// end than at its start.
class CountingOutput final : public core::Output {
 public:
  void Press(const core::OutputTarget&) override { ++presses; }
  void Release(const core::OutputTarget&) override { ++releases; }
  int presses = 0;
  int releases = 0;
};

class QuietSound final : public core::Sound {
 public:
  void Play(core::RadioSound) override {}
};

class LastLineView final : public core::SessionView {
 public:
  void AppendLine(std::string_view line) override { last_line = line; }
  void ShowErrorBox(std::string_view text) override { last_line = text; }
  void ShowFailure(std::string_view text) override { last_line = text; }
  void ShowControllerButtonLabel(std::string_view) override {}
  void ShowKeyLabel(std::string_view) override {}
  void ShowBound(bool) override {}
  void EnableCommands(bool) override {}
  void ShowSoundsEnabled(bool) override {}
  void ShowMicrophoneGate(bool) override {}
  void ShowMicrophoneOpen(bool) override {}
  void ShowPrompt(std::string_view) override {}
  void HidePrompt() override {}
  std::string last_line;
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count - 1;  // the listing's own
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

SoakFigures RunHotplugSoak(int cycles, int warmup) {
  SoakFigures figures;
  LastLineView view;
  ManualTimers timers;
  FixedClock clock;
  platform::gnu_linux::EvdevInputDevices input(platform::gnu_linux::EvdevInputOptions{});
  CountingOutput output;
  QuietSound sound;
  platform::fake::MemorySettings settings;
  settings.values = {{"Jbutton", "01"}, {"Keyboardkey", "0x1d"}, {"Default device", "Keyboard"}, {"Sound", "false"}};
  platform::fake::RecordingMicrophone microphone(nullptr);  // the gate stays off
  RecordingControllerWake wake;  // the soak reads at the relay's tick
  core::Session session(core::SessionPorts{view, timers, clock, input, output, sound, settings, microphone, wake});

  const auto fail = [&](int cycle, const std::string& why) {
    figures.failure = "cycle " + std::to_string(cycle + 1) + ": " + why + " (last line: " + view.last_line + ")";
    return figures;
  };
  if (session.Start().outcome != core::Session::StartResult::Outcome::Started) return fail(-1, "no start");
  platform::gnu_linux::InputNodeWatch* watch = input.Watch();
  if (watch == nullptr) return fail(-1, "no watch");
  // Takes the watch's news until `done` or two seconds passed.
  const auto wait_for = [&](const auto& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{watch->Fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) == 1 && watch->Drain()) session.OnControllersChanged();
    }
    return true;
  };
  const auto pad_in_use = [&] {
    return session.CurrentController() != nullptr && session.CurrentController()->Identity().name == kPadName;
  };
  const auto tick = [&] { timers.Tick(session, core::SessionTimer::Relay); };

  figures.fds_before = OpenDescriptorCount();
  figures.rss_kb_before = ResidentKilobytes();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const auto asked = Clock::now();
    auto pad = std::make_unique<VirtualDevice>(
        VirtualDeviceShape{kPadName, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST}, {ABS_X, ABS_Y}, {}, {}});
    if (!wait_for(pad_in_use)) return fail(cycle, "the pad was not taken");
    figures.arrival_ms.push_back(MsSince(asked));
    if (!session.Bound()) session.ToggleBound();

    // The first read starts reading, the next sees the button up.
    tick();
    tick();
    const int presses = output.presses;
    pad->Press(BTN_EAST);  // button 1
    for (int i = 0; i < 100 && output.presses == presses; ++i) tick();
    if (output.presses != presses + 1) return fail(cycle, "no press");

    const int releases = output.releases;
    const auto destroyed = Clock::now();
    pad.reset();  // while held
    if (!wait_for([&] { return !session.ControllerPresent(); })) return fail(cycle, "the loss was not noticed");
    if (output.releases != releases + 1) return fail(cycle, "no release with the loss");
    figures.loss_ms.push_back(MsSince(destroyed));
    tick();  // nothing to read: nothing pressed
    figures.cycles = cycle + 1;
    if (figures.cycles == warmup) {
      figures.fds_after_warmup = OpenDescriptorCount();
      figures.rss_kb_after_warmup = ResidentKilobytes();
    }
  }
  figures.fds_at_end = OpenDescriptorCount();
  figures.rss_kb_at_end = ResidentKilobytes();
  figures.presses = output.presses;
  figures.releases = output.releases;
  figures.held_at_end = session.RelayHeld();
  session.Close();
  return figures;
}

}  // namespace pivrel::testing
