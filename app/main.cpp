// Until the windows exist, `pivrel` runs the relay on a scripted controller
// and prints what it would emit, so the whole engine can be watched working.
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/fake/RecordingOutput.h"
#include "platform/fake/ScriptedInput.h"
#include "relay/AppState.h"
#include "relay/BindingTables.h"
#include "relay/RelayEngine.h"

namespace {

using namespace pivrel;

class ConsoleTaskMonitor final : public relay::TaskMonitor {
 public:
  void AppendLogLine(std::string_view line) override {
    std::printf("  task monitor: %.*s\n", static_cast<int>(line.size()), line.data());
  }
};

class ConsoleErrorBox final : public relay::ErrorBox {
 public:
  void ShowError(std::string_view text) override {
    std::printf("  [Pivrel] %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

}  // namespace

int main() {
  std::printf(
      "Pivrel 1.3.1 (demo)\n"
      "The windows and the real device layer are not built yet: this runs the relay\n"
      "engine on a scripted controller and prints what it would emit.\n\n");

  platform::fake::ScriptedInputSystem devices;
  devices.journal = nullptr;
  auto pad = devices.AddController("scripted gamepad");

  relay::AppState state;
  ConsoleTaskMonitor log;
  ConsoleErrorBox errors;
  auto output = std::make_shared<platform::fake::OutputLog>();
  platform::fake::RecordingEventSink sink(output);
  platform::fake::RecordingSoundPlayer sound(output);
  relay::RelayEngine engine(state, sink, sound, log);

  std::unique_ptr<platform::InputRoot> root;
  devices.Factory()(root);
  root->CreateDevice(platform::DeviceGuid{"scripted gamepad"}, state.JoystickDevice);

  state.BoundJoyButton = "03";
  state.TargetDevice = "Keyboard";
  state.BoundKeyCode = "0x1d";
  state.SoundOn = 1;
  relay::ApplyBinding(state.TargetDevice, state.BoundKeyCode, state.Output, errors);
  std::printf("Bound: controller button %s -> key %s (left Ctrl), sounds on\n", state.BoundJoyButton.c_str(),
              state.BoundKeyCode.c_str());

  struct Tick {
    std::initializer_list<int> held;
    const char* what;
  };
  const Tick ticks[] = {
      {{}, "first tick acquires the controller"},
      {{}, "nothing held"},
      {{0, 3, 12}, "buttons 0, 3 and 12 go down"},
      {{3}, "buttons 0 and 12 let go, 3 still held"},
      {{}, "button 3 let go"},
  };
  for (const Tick& tick : ticks) {
    pad->Hold(tick.held);
    output->clear();
    engine.PollBoundButton();
    std::printf("tick: %-40s ->", tick.what);
    if (output->empty()) std::printf(" nothing");
    for (const auto& entry : *output) std::printf(" [%s]", entry.c_str());
    std::printf("\n");
  }
  return 0;
}
