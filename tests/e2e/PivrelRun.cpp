#include "e2e/PivrelRun.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <utility>

namespace pivrel::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

PivrelRun::PivrelRun(const std::string& binary, const std::filesystem::path& config_home,
                     const std::filesystem::path& script)
    : PivrelRun(binary, config_home, script, PivrelRunOptions{}) {}

PivrelRun::PivrelRun(const std::string& binary, const std::filesystem::path& config_home,
                     const std::filesystem::path& script, PivrelRunOptions options)
    : script_path_(script), while_waiting_(std::move(options.while_waiting)) {
  const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (const auto& entry : options.environment) {
    const std::string name = name_of(entry);
    if (name == "QT_QPA_PLATFORM" || name == "XDG_CONFIG_HOME" || name == "PIVREL_TEST_SCRIPT") {
      throw std::invalid_argument(name + " is set by PivrelRun itself");
    }
  }
  script_.open(script_path_, std::ios::trunc);
  if (!script_) throw std::runtime_error("cannot write " + script_path_.string());
  const auto given = [&](const std::string& name) {
    return std::any_of(options.environment.begin(), options.environment.end(),
                       [&](const std::string& entry) { return name_of(entry) == name; });
  };
  std::vector<std::string> env;
  for (const std::string& text : EnvironmentWith()) {
    const std::string name = name_of(text);
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "XDG_CONFIG_HOME" ||
        name.rfind("PIVREL_", 0) == 0 || given(name)) {
      continue;
    }
    env.push_back(text);
  }
  env.push_back("QT_QPA_PLATFORM=" + options.platform);
  env.push_back("XDG_CONFIG_HOME=" + config_home.string());
  env.push_back("PIVREL_TEST_SCRIPT=" + script_path_.string());
  env.insert(env.end(), options.environment.begin(), options.environment.end());

  ChildLaunch launch;
  launch.argv = {binary};
  launch.environment = std::move(env);
  launch.stdout_to = ChildLaunch::Stdout::Pipe;
  Launched<ChildProcess> started = ChildProcess::Start(std::move(launch));
  if (!started) throw std::runtime_error(started.Failure().message);
  child_.emplace(std::move(started).Take());
}

void PivrelRun::Signal(int signal) {
  if (child_) ::kill(child_->Pid(), signal);
}

PivrelRun::~PivrelRun() {
  if (child_) child_->Stop(SIGKILL, milliseconds(0));
}

bool PivrelRun::Fail(const std::string& why) {
  error_ = why + "\nthe program's reports so far:";
  for (const auto& line : lines_) error_ += "\n  " + line;
  return false;
}

bool PivrelRun::Do(const std::string& command, std::chrono::seconds timeout) {
  script_ << command << '\n';
  script_.flush();
  return Expect("done " + command, timeout);
}

bool PivrelRun::Expect(const std::string& wanted, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      lines_.push_back(line);
      if (line == wanted) return true;
      const bool allowed = std::find(allowed_boxes_.begin(), allowed_boxes_.end(), line) != allowed_boxes_.end();
      if (line.rfind("error ", 0) == 0 || (line.rfind("box ", 0) == 0 && !allowed)) {
        return Fail("waiting for '" + wanted + "': " + line);
      }
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Fail("timed out waiting for '" + wanted + "'");
    if (std::optional<std::string> line = ReadLine(left)) {
      buffer_ += *line + '\n';
    } else if (!child_->Running()) {
      return Fail("the program ended while waiting for '" + wanted + "'");
    }
  }
}

std::optional<std::string> PivrelRun::Show(const std::string& control, std::chrono::seconds timeout) {
  const std::size_t before = lines_.size();
  if (!Do("show " + control, timeout)) return std::nullopt;
  for (std::size_t i = before; i < lines_.size(); ++i) {
    if (lines_[i].rfind(control + "=", 0) == 0) return lines_[i].substr(control.size() + 1);
  }
  Fail("no value reported for " + control);
  return std::nullopt;
}

std::optional<std::string> PivrelRun::ReadLine(milliseconds timeout) {
  // Without a hook one wait does; with one, slices short enough for it.
  const milliseconds slice = while_waiting_ ? std::min(timeout, milliseconds(20)) : timeout;
  std::optional<std::string> line = child_->ReadLine(slice);
  if (while_waiting_) while_waiting_();
  return line;
}

int PivrelRun::WaitForExit(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const milliseconds slice = while_waiting_ ? milliseconds(10) : milliseconds(50);
    if (std::optional<int> status = child_->Wait(slice)) return *status;
    if (while_waiting_) while_waiting_();
    if (Clock::now() > deadline) {
      Fail("the program did not end");
      return -1;  // the destructor kills it
    }
  }
}

}  // namespace pivrel::testing
