// The choice of how the relay's presses and releases leave the program,
// made once at start-up: a uinput virtual device where /dev/uinput is
// writable (works under X11 and Wayland alike), else the X server's XTEST
// extension, else nothing (events are dropped; the report says why).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/ports/Output.h"
#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

// How output was set up at start.
struct OutputReport {
  OutputMethod method = OutputMethod::None;
  bool wayland_session = false;  // XTest then reaches X11 applications only
  // Why the methods before the chosen one (or all, for None) failed.
  std::optional<SystemFailure> virtual_device_failure;
  std::optional<SystemFailure> xtest_failure;
};

// Accepts every press and release and sends nothing: the output when no
// method works. It never fails, so it reports nothing.
class DroppingOutput final : public core::Output {
 public:
  void Press(const core::OutputTarget&) override {}
  void Release(const core::OutputTarget&) override {}
};

// Where the choice looks. Tests inject paths and displays that do or do not
// exist; the program uses FromProcess().
struct OutputEnvironment {
  std::string uinput_path = "/dev/uinput";
  std::string x_display;         // empty: no X11 display
  bool wayland_session = false;

  // `uinput_path`, $DISPLAY and whether $WAYLAND_DISPLAY is set.
  static OutputEnvironment FromProcess(std::string uinput_path = "/dev/uinput");
};

struct OutputChoice {
  std::unique_ptr<core::Output> output;  // never null
  OutputReport report;
};

// Tries uinput, then XTest; the first that sets up is the output, and its
// later failures go to `on_problem`. Takes the time of creating a device or
// opening a display: call it once at start-up, after the Qt application
// exists (see XTestOutput::Create), never from the relay's tick.
OutputChoice ChooseOutput(const OutputEnvironment& environment, ProblemSink on_problem);

}  // namespace pivrel::platform::gnu_linux
