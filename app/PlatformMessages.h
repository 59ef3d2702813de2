// The task monitor's words for what the Linux platform reports: the output
// method chosen at start, the problems met while running, and what the
// microphone gate does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ports/Microphone.h"
#include "core/ports/SessionView.h"
#include "platform/linux/LinuxPlatform.h"

namespace pivrel::app {

// "/dev/uinput: open: Permission denied", "X display :0: XOpenDisplay: cannot connect".
std::string DescribeFailure(const platform::gnu_linux::SystemFailure& failure);

// The method line ("- Output: virtual input device"), and when nothing can
// send keys, the line saying why and what the user can do.
std::vector<std::string> OutputLines(const platform::gnu_linux::OutputReport& report);

// The microphone gate's lines, into `monitor` (which must outlive this):
// the source it gates (when it arms, and when it follows a new default
// source) and a sound server that cannot be reached.
class MicrophoneLines final : public core::MicrophoneListener {
 public:
  explicit MicrophoneLines(std::shared_ptr<core::TaskMonitor> monitor) : monitor_(std::move(monitor)) {}
  void SourceGated(const core::GatedSource& source) override;
  void ServerUnreachable(const std::string& reason) override;

 private:
  std::shared_ptr<core::TaskMonitor> monitor_;
};
// The line when controllers that come later cannot be watched for.
std::string ControllerWatchFailedLine(const platform::gnu_linux::SystemFailure& failure);

// One line per problem ("sound: mikestart.wav not found (looked in ...)").
std::string ProblemLine(const platform::gnu_linux::PlatformProblem& problem);

}  // namespace pivrel::app
