// The real Linux platform the program runs on, put together once at
// start-up: controllers, keyboard and mouse from event nodes, output through
// a uinput virtual device or XTest, sounds through the desktop's sound
// server, the microphone gate's source on that server, and the settings file. Failures come back as typed values; the
// front end words them for the task monitor.
#pragma once

#include <memory>
#include <string>

#include "core/ports/InputDevices.h"
#include "core/ports/Microphone.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"
#include "platform/linux/EvdevInputDevices.h"
#include "platform/linux/OutputChoice.h"
#include "platform/linux/Problems.h"
#include "platform/linux/WindowInputFeed.h"

namespace pivrel::platform::gnu_linux {

struct PlatformOptions {
  std::string input_dir = "/dev/input";
  std::string uinput_path = "/dev/uinput";
  // Called on the user-interface thread with each problem as it happens
  // (output that stopped working, a sound that cannot play). May be empty.
  ProblemSink on_problem;
  // The microphone gate's news, on the user-interface thread. May be null;
  // else it must outlive the platform's microphone.
  core::MicrophoneListener* microphone_listener = nullptr;
};

struct LinuxPlatform {
  // Brings up the controllers and the system keyboard and mouse, and hands
  // over the controllers that come later (EvdevInputDevices).
  std::unique_ptr<core::InputDevices> input;
  // The same object as `input`, for its watch of controllers coming and going.
  EvdevInputDevices* evdev_input = nullptr;
  // Keys and mouse buttons that reach the program's own windows; the system
  // keyboard and mouse report them where no event node is readable. Never null.
  std::shared_ptr<WindowInputFeed> window_feed;
  std::unique_ptr<core::Output> output;  // never null; drops events for OutputMethod::None
  OutputReport output_report;
  std::unique_ptr<core::Sound> sound;               // CanberraSound over the default sound search
  std::unique_ptr<core::SettingsBackend> settings;  // SettingsFile
  // The sound server's default source through libpulse (PulseMicrophone),
  // remembered in $XDG_STATE_HOME/pivrel/microphone-gate while armed.
  std::unique_ptr<core::Microphone> microphone;
};

// Must be called once the application object exists (the X11 output method
// installs its error handlers after the toolkit's; the microphone's news
// come through its event loop). Reads $DISPLAY,
// $WAYLAND_DISPLAY and the sound search directories from the process.
LinuxPlatform CreateLinuxPlatform(PlatformOptions options);

}  // namespace pivrel::platform::gnu_linux
