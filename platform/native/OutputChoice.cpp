#include "platform/native/OutputChoice.h"

#include <cstdlib>
#include <cstring>

#include "platform/native/UinputEventSink.h"
#include "platform/native/XTestEventSink.h"

namespace pivrel::platform::native {

std::string OutputFailure::Describe() const {
  std::string text = subject + ": ";
  if (!call.empty()) text += call + ": ";
  if (error_number != 0) {
    text += std::strerror(error_number);
    if (!detail.empty()) text += ", " + detail;
  } else {
    text += detail.empty() ? "failed" : detail;
  }
  return text;
}

OutputEnvironment OutputEnvironment::FromProcess() {
  OutputEnvironment environment;
  if (const char* display = std::getenv("DISPLAY")) environment.x_display = display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  environment.wayland_session = wayland != nullptr && *wayland != '\0';
  return environment;
}

OutputChoice ChooseOutput(const OutputEnvironment& environment) {
  OutputFailure uinput_failure;
  if (auto sink = UinputEventSink::Create(environment.uinput_path, uinput_failure)) {
    return {std::move(sink), "- Output: virtual input device", {}};
  }

  OutputFailure x_failure;
  if (auto sink = XTestEventSink::Create(environment.x_display, x_failure)) {
    std::string line = "- Output: X11 (XTest)";
    if (environment.wayland_session) line += ", reaches X11 applications only";
    return {std::move(sink), std::move(line), {}};
  }

  // Permission is the usual reason; the rule and a new login fix it.
  std::string problem = "Error: keys cannot be sent (" + uinput_failure.Describe() + "; " +
                        x_failure.Describe() +
                        "). Install Pivrel's udev rule for /dev/uinput (70-pivrel-uinput.rules) and log in "
                        "again, or run Pivrel in an X11 session.";
  return {std::make_unique<DroppingEventSink>(), "- Output: none", std::move(problem)};
}

}  // namespace pivrel::platform::native
