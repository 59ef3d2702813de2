#include "app/NativePlatform.h"

#include "platform/native/CanberraSoundPlayer.h"
#include "platform/native/EvdevInput.h"
#include "platform/native/OutputChoice.h"
#include "platform/native/SoundSearch.h"

namespace pivrel::app {

namespace {

using namespace platform::native;

// Passes events on and reports the sink's first failure to the task monitor.
class ReportingSink final : public platform::EventSink {
 public:
  ReportingSink(std::unique_ptr<OutputSink> sink, std::shared_ptr<PlatformProblemLog> problems)
      : sink_(std::move(sink)), problems_(std::move(problems)) {}

  void KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) override {
    sink_->KeyEvent(virtual_key, scan_code, flags);
    ReportFailure();
  }
  void MouseEvent(std::uint32_t flags, std::uint32_t data) override {
    sink_->MouseEvent(flags, data);
    ReportFailure();
  }

 private:
  void ReportFailure() {
    if (auto line = sink_->TakeFailureLine()) problems_->AppendLogLine(*line);
  }

  std::unique_ptr<OutputSink> sink_;
  std::shared_ptr<PlatformProblemLog> problems_;
};

}  // namespace

void PlatformProblemLog::AppendLogLine(std::string_view line) {
  if (monitor_ != nullptr) {
    monitor_->AppendLogLine(line);
  } else {
    kept_.emplace_back(line);
  }
}

void PlatformProblemLog::AttachTo(relay::TaskMonitor* monitor) {
  monitor_ = monitor;
  if (monitor_ == nullptr) return;
  for (const std::string& line : kept_) monitor_->AppendLogLine(line);
  kept_.clear();
}

PlatformServices CreateNativePlatform() {
  PlatformServices services;

  auto window_input = std::make_shared<WindowInputState>();
  services.window_feed = window_input;
  EvdevOptions input;
  input.window_input = window_input;
  services.create_input_root = MakeEvdevInputRootFactory(std::move(input));

  OutputChoice output = ChooseOutput(OutputEnvironment::FromProcess());
  if (!output.method_line.empty()) services.startup_lines.push_back(output.method_line);
  if (!output.problem_line.empty()) services.startup_lines.push_back(output.problem_line);
  services.sink = std::make_unique<ReportingSink>(std::move(output.sink), services.problems);

  CanberraSoundOptions sound;
  sound.search_directories = DefaultSoundSearchDirectories();
  sound.on_problem = [problems = services.problems](std::string_view line) { problems->AppendLogLine(line); };
  services.sound = std::make_unique<CanberraSoundPlayer>(std::move(sound));
  return services;
}

}  // namespace pivrel::app
