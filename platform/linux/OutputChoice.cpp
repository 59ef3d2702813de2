#include "platform/linux/OutputChoice.h"

#include <cstdlib>

#include "platform/linux/UinputOutput.h"
#include "platform/linux/XTestOutput.h"

namespace pivrel::platform::gnu_linux {

OutputEnvironment OutputEnvironment::FromProcess(std::string uinput_path) {
  OutputEnvironment environment;
  environment.uinput_path = std::move(uinput_path);
  if (const char* display = std::getenv("DISPLAY")) environment.x_display = display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  environment.wayland_session = wayland != nullptr && *wayland != '\0';
  return environment;
}

OutputChoice ChooseOutput(const OutputEnvironment& environment, ProblemSink on_problem) {
  OutputChoice choice;
  choice.report.wayland_session = environment.wayland_session;

  SystemFailure uinput_failure;
  if (auto output = UinputOutput::Create(environment.uinput_path, on_problem, uinput_failure)) {
    choice.output = std::move(output);
    choice.report.method = OutputMethod::VirtualDevice;
    return choice;
  }
  choice.report.virtual_device_failure = std::move(uinput_failure);

  SystemFailure x_failure;
  if (auto output = XTestOutput::Create(environment.x_display, std::move(on_problem), x_failure)) {
    choice.output = std::move(output);
    choice.report.method = OutputMethod::XTest;
    return choice;
  }
  choice.report.xtest_failure = std::move(x_failure);

  choice.output = std::make_unique<DroppingOutput>();
  choice.report.method = OutputMethod::None;
  return choice;
}

}  // namespace pivrel::platform::gnu_linux
