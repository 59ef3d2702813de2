#include "app/LinuxProgramPlatform.h"

#include "app/PlatformMessages.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/LinuxPlatform.h"

namespace pivrel::app {

namespace {

// The evdev input's watch on the input directory.
class EvdevControllerWatch final : public ControllerWatch {
 public:
  // `input` must outlive the watch.
  explicit EvdevControllerWatch(platform::gnu_linux::EvdevInputDevices& input) : input_(input) {}
  int Descriptor() override { return input_.Watch() != nullptr ? input_.Watch()->Fd() : -1; }
  bool TakeNews() override { return input_.Watch() != nullptr && input_.Watch()->Drain(); }
  std::string FailureLine() override {
    return input_.WatchFailure() ? ControllerWatchFailedLine(*input_.WatchFailure()) : std::string();
  }

 private:
  platform::gnu_linux::EvdevInputDevices& input_;
};

}  // namespace

ProgramPlatform CreateLinuxProgramPlatform() {
  ProgramPlatform program;
  platform::gnu_linux::PlatformOptions options;
  options.on_problem = [problems = program.problems](const platform::gnu_linux::PlatformProblem& problem) {
    problems->AppendLine(ProblemLine(problem));
  };
  auto microphone_news = std::make_shared<MicrophoneLines>(program.problems);
  options.microphone_listener = microphone_news.get();
  program.microphone_news = microphone_news;
  platform::gnu_linux::LinuxPlatform linux_platform = platform::gnu_linux::CreateLinuxPlatform(std::move(options));
  program.input = std::move(linux_platform.input);
  program.controller_watch = std::make_unique<EvdevControllerWatch>(*linux_platform.evdev_input);
  program.output = std::move(linux_platform.output);
  program.sound = std::move(linux_platform.sound);
  program.settings = std::move(linux_platform.settings);
  program.microphone = std::move(linux_platform.microphone);
  program.window_feed = std::move(linux_platform.window_feed);
  program.controller_descriptor = platform::gnu_linux::ReadableDescriptorOf;
  program.startup_lines = OutputLines(linux_platform.output_report);
  return program;
}

}  // namespace pivrel::app
