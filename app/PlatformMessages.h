// The task monitor's words for what the Linux platform reports: the output
// method chosen at start, and the problems met while running.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/LinuxPlatform.h"

namespace pivrel::app {

// "/dev/uinput: open: Permission denied", "X display :0: XOpenDisplay: cannot connect".
std::string DescribeFailure(const platform::gnu_linux::SystemFailure& failure);

// The method line ("- Output: virtual input device"), and when nothing can
// send keys, the line saying why and what the user can do.
std::vector<std::string> OutputLines(const platform::gnu_linux::OutputReport& report);

// One line per problem ("sound: mikestart.wav not found (looked in ...)").
std::string ProblemLine(const platform::gnu_linux::PlatformProblem& problem);

}  // namespace pivrel::app
