#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/CanberraSound.h"
#include "platform/linux/EvdevInputDevices.h"
#include "platform/linux/GateStateFile.h"
#include "platform/linux/PulseMicrophone.h"
#include "platform/linux/SettingsFile.h"
#include "platform/linux/SoundSearch.h"
#include "platform/linux/WindowInputState.h"

namespace pivrel::platform::gnu_linux {

LinuxPlatform CreateLinuxPlatform(PlatformOptions options) {
  LinuxPlatform platform;

  // First: a source left muted by a run that was killed is given back
  // before anything else talks to the sound server.
  platform.microphone = std::make_unique<PulseMicrophone>(PulseMicrophoneOptions{
      .state_file = DefaultGateStateFile(),
      .server = {},
      .listener = options.microphone_listener,
      .on_problem = options.on_problem,
  });

  auto window_input = std::make_shared<WindowInputState>();
  platform.window_feed = window_input;
  EvdevInputOptions input;
  input.input_dir = std::move(options.input_dir);
  input.window_input = std::move(window_input);
  auto evdev_input = std::make_unique<EvdevInputDevices>(std::move(input));
  platform.evdev_input = evdev_input.get();
  platform.input = std::move(evdev_input);

  OutputChoice output = ChooseOutput(OutputEnvironment::FromProcess(std::move(options.uinput_path)), options.on_problem);
  platform.output = std::move(output.output);
  platform.output_report = std::move(output.report);

  platform.sound = std::make_unique<CanberraSound>(CanberraSoundOptions{
      .search_directories = DefaultSoundSearchDirectories(), .driver = {}, .on_problem = options.on_problem});

  platform.settings = std::make_unique<SettingsFile>();
  return platform;
}

}  // namespace pivrel::platform::gnu_linux
