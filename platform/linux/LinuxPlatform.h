// The real Linux platform the program runs on, put together once at
// start-up: controllers, keyboard and mouse from event nodes, output through
// a uinput virtual device or XTest, sounds through the desktop's sound
// server, and the settings file. Failures come back as typed values; the
// front end words them for the task monitor.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/ports/InputDevices.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"
#include "platform/linux/WindowInputFeed.h"

namespace pivrel::platform::gnu_linux {

// A system call or library call that failed: what it was about, the call
// and its errno (0 when the call reports none), and extra words when errno
// says nothing.
struct SystemFailure {
  std::string subject;  // "/dev/uinput", "X display :0"
  std::string call;     // "open", "XOpenDisplay"; may be empty
  int error_number = 0;
  std::string detail;   // "no XTEST extension"
};

enum class OutputMethod { VirtualDevice, XTest, None };

// How output was set up at start.
struct OutputReport {
  OutputMethod method = OutputMethod::None;
  bool wayland_session = false;  // XTest then reaches X11 applications only
  // Why the methods before the chosen one (or all, for None) failed.
  std::optional<SystemFailure> virtual_device_failure;
  std::optional<SystemFailure> xtest_failure;
};

// Problems met while running, each told once by the part that met it.
struct OutputFailed {
  OutputMethod method;
  SystemFailure failure;
};
struct SoundNotFound {
  std::string file;
  std::vector<std::filesystem::path> searched;
};
struct SoundNotPlayable {
  std::string file;
  std::filesystem::path path;
  std::string reason;
};
struct SoundOutputMissing {
  std::string reason;
};
struct SoundNameRefused {
  std::string file;
};
using PlatformProblem = std::variant<OutputFailed, SoundNotFound, SoundNotPlayable, SoundOutputMissing, SoundNameRefused>;

struct PlatformOptions {
  std::string input_dir = "/dev/input";
  std::string uinput_path = "/dev/uinput";
  // Called on the user-interface thread with each problem as it happens.
  std::function<void(const PlatformProblem&)> on_problem;
};

struct LinuxPlatform {
  std::unique_ptr<core::InputDevices> input;
  // Keys and mouse buttons that reach the program's own windows; the system
  // keyboard and mouse report them where no event node is readable.
  std::shared_ptr<WindowInputFeed> window_feed;
  std::unique_ptr<core::Output> output;  // never null; drops events for OutputMethod::None
  OutputReport output_report;
  std::unique_ptr<core::Sound> sound;
  std::unique_ptr<core::SettingsBackend> settings;
};

// Must be called once the application object exists (the X11 output method
// installs its error handlers after the toolkit's). Reads $DISPLAY,
// $WAYLAND_DISPLAY and the sound search directories from the process.
LinuxPlatform CreateLinuxPlatform(PlatformOptions options);

}  // namespace pivrel::platform::gnu_linux
