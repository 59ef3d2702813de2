#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/DirectInputDevices.h"
#include "platform/windows/NoMicrophone.h"
#include "platform/windows/RadioSounds.h"
#include "platform/windows/RegistrySettings.h"
#include "platform/windows/SyntheticInput.h"

namespace pivrel::platform::windows {

WindowsPlatform CreateWindowsPlatform(HINSTANCE instance, HWND main_window, ProblemSink on_problem) {
  WindowsPlatform platform;
  platform.input = std::make_unique<DirectInputDevices>(instance, main_window);
  platform.output = std::make_unique<SyntheticInput>();
  platform.sound = std::make_unique<RadioSounds>(ProgramFolder(), std::move(on_problem));
  platform.settings = std::make_unique<RegistrySettings>();
  platform.microphone = std::make_unique<NoMicrophone>();
  return platform;
}

}  // namespace pivrel::platform::windows
