// The real Windows platform, put together once the main window exists (its
// handle is the window of the devices' cooperative levels).
#pragma once

#include <windows.h>

#include <memory>

#include "core/ports/InputDevices.h"
#include "core/ports/Microphone.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"
#include "platform/windows/Problems.h"

namespace pivrel::platform::windows {

struct WindowsPlatform {
  std::unique_ptr<core::InputDevices> input;        // DirectInputDevices
  std::unique_ptr<core::Output> output;             // SyntheticInput
  std::unique_ptr<core::Sound> sound;               // RadioSounds beside the executable
  std::unique_ptr<core::SettingsBackend> settings;  // RegistrySettings
  std::unique_ptr<core::Microphone> microphone;     // NoMicrophone: the gate is not available on Windows
};

WindowsPlatform CreateWindowsPlatform(HINSTANCE instance, HWND main_window, ProblemSink on_problem);

}  // namespace pivrel::platform::windows
