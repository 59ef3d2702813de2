// The choice of how synthetic key and mouse-button events leave the program,
// made once at start-up: a uinput virtual device where /dev/uinput is
// writable (works under X11 and Wayland alike), else the X server's XTEST
// extension, else nothing (events are dropped and the user is told why).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/EventSink.h"

namespace pivrel::platform::native {

enum class OutputMethod { VirtualDevice, XTest, None };

// Why an output method could not be set up, or why one stopped working:
// the thing involved, the call that failed and its errno (0 when the call
// reports no errno, e.g. XOpenDisplay).
struct OutputFailure {
  std::string subject;      // "/dev/uinput", "X display :0"
  std::string call;         // "open", "libevdev_uinput_create_from_device"; may be empty
  int error_number = 0;
  std::string detail;       // extra words when errno says nothing ("no XTEST extension")

  // "/dev/uinput: open: Permission denied", "X display :0: XOpenDisplay: cannot connect".
  std::string Describe() const;
};

// An event sink that knows its method and keeps its own failures: a failed
// write is recorded and handed out once as a task-monitor line, never once
// per event (a broken device would otherwise flood the log every tick).
class OutputSink : public EventSink {
 public:
  virtual OutputMethod Method() const = 0;
  // The sink's first failure as one line for the task monitor, returned by
  // the first call after it happened; empty before that and ever after. The
  // app asks after emitting; the sink itself never logs.
  virtual std::optional<std::string> TakeFailureLine() = 0;
};

// Accepts every event and sends nothing: the sink when no method works.
class DroppingEventSink final : public OutputSink {
 public:
  void KeyEvent(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  void MouseEvent(std::uint32_t, std::uint32_t) override {}
  OutputMethod Method() const override { return OutputMethod::None; }
  std::optional<std::string> TakeFailureLine() override { return std::nullopt; }
};

// Where the choice looks. Tests inject paths and displays that do or do not
// exist; the program uses FromProcess().
struct OutputEnvironment {
  std::string uinput_path = "/dev/uinput";
  std::string x_display;       // empty: no X11 display
  bool wayland_session = false;  // XTest then reaches X11 applications only

  // /dev/uinput, $DISPLAY and whether $WAYLAND_DISPLAY is set.
  static OutputEnvironment FromProcess();
};

struct OutputChoice {
  std::unique_ptr<OutputSink> sink;  // never null
  // Names the method for the task monitor, e.g. "- Output: virtual input device".
  std::string method_line;
  // Empty when output works; otherwise one task-monitor line saying that keys
  // cannot be sent, why, and what the user can do.
  std::string problem_line;
};

// Tries uinput, then XTest; the first that sets up is the sink. Takes the
// time of creating a device or opening a display: call it once at start-up,
// after the Qt application exists (see XTestEventSink::Create), never from
// the relay's tick.
OutputChoice ChooseOutput(const OutputEnvironment& environment);

}  // namespace pivrel::platform::native
