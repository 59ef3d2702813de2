#include "app/PlatformMessages.h"

#include <cstring>

namespace pivrel::app {

namespace gl = platform::gnu_linux;

namespace {

std::string DirectoryList(const std::vector<std::filesystem::path>& dirs) {
  if (dirs.empty()) return "no directories";
  std::string list;
  for (const auto& dir : dirs) {
    if (!list.empty()) list += ", ";
    list += dir.string();
  }
  return list;
}

std::string DescribeOptional(const std::optional<gl::SystemFailure>& failure) {
  return failure ? DescribeFailure(*failure) : std::string("not tried");
}

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

std::string DescribeFailure(const gl::SystemFailure& failure) {
  std::string text = failure.subject + ": ";
  if (!failure.call.empty()) text += failure.call + ": ";
  if (failure.error_number != 0) {
    text += std::strerror(failure.error_number);
    if (!failure.detail.empty()) text += ", " + failure.detail;
  } else {
    text += failure.detail.empty() ? "failed" : failure.detail;
  }
  return text;
}

std::vector<std::string> OutputLines(const gl::OutputReport& report) {
  switch (report.method) {
    case gl::OutputMethod::VirtualDevice: return {"- Output: virtual input device"};
    case gl::OutputMethod::XTest: {
      std::string line = "- Output: X11 (XTest)";
      if (report.wayland_session) line += ", reaches X11 applications only";
      return {line};
    }
    case gl::OutputMethod::None: break;
  }
  // Permission is the usual reason; the rule and a new login fix it.
  return {"- Output: none",
          "Error: keys cannot be sent (" + DescribeOptional(report.virtual_device_failure) + "; " +
              DescribeOptional(report.xtest_failure) +
              "). Install Pivrel's udev rule for /dev/uinput (70-pivrel-uinput.rules) and log in again, or run "
              "Pivrel in an X11 session."};
}

void MicrophoneLines::SourceGated(const core::GatedSource& source) {
  monitor_->AppendLine("- Microphone gate: \"" + source.description + "\" (" + source.name + ")");
}

void MicrophoneLines::ServerUnreachable(const std::string& reason) {
  monitor_->AppendLine("Microphone gate: the sound server cannot be reached (" + reason + ")");
}

std::string ProblemLine(const gl::PlatformProblem& problem) {
  return std::visit(
      Overloaded{
          [](const gl::OutputFailed& failed) {
            const char* what = failed.method == gl::OutputMethod::XTest ? "sending keys through X11"
                                                                         : "the virtual input device";
            return "Error: " + std::string(what) + " failed (" + DescribeFailure(failed.failure) + ")";
          },
          [](const gl::SoundNotFound& missing) {
            return "sound: " + missing.file + " not found (looked in " + DirectoryList(missing.searched) + ")";
          },
          [](const gl::SoundNotPlayable& refused) {
            return "sound: cannot play " + refused.path.string() + ": " + refused.reason;
          },
          [](const gl::SoundOutputMissing& none) { return "sound: no sound output: " + none.reason; },
          [](const gl::SoundNameRefused& refused) {
            return "sound: \"" + refused.file + "\" is not a sound file name";
          },
          [](const gl::MicrophoneStateNotKept& failed) {
            return "Error: the microphone gate cannot keep its state file (" + DescribeFailure(failed.failure) + ")";
          },
      },
      problem);
}

std::string ControllerWatchFailedLine(const platform::gnu_linux::SystemFailure& failure) {
  return "- Error: controllers plugged in later are not noticed (" + DescribeFailure(failure) +
         "); restart Pivrel to use one";
}

}  // namespace pivrel::app
