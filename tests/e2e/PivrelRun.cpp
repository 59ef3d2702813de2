#include "e2e/PivrelRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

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
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  out_fd_ = pipe_fds[0];

  const auto given = [&](const std::string& name) {
    return std::any_of(options.environment.begin(), options.environment.end(),
                       [&](const std::string& entry) { return name_of(entry) == name; });
  };
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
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
  std::vector<char*> envp;
  for (auto& text : env) envp.push_back(text.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::string program = binary;
  char* argv[] = {program.data(), nullptr};
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(out_fd_);
    throw std::runtime_error("posix_spawn " + binary + ": " + std::strerror(rc));
  }
}

PivrelRun::~PivrelRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(out_fd_);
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
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Fail("timed out waiting for '" + wanted + "'");
    if (!WaitReadable(out_fd_, left)) continue;
    char chunk[512];
    const ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
    if (n <= 0) return Fail("the program ended while waiting for '" + wanted + "'");
    buffer_.append(chunk, static_cast<std::size_t>(n));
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

bool PivrelRun::WaitReadable(int fd, long long timeout_ms) {
  // Without a hook one poll does; with one, slices short enough for it.
  const long long slice = while_waiting_ ? std::min(timeout_ms, 20LL) : timeout_ms;
  pollfd p{fd, POLLIN, 0};
  const bool readable = ::poll(&p, 1, static_cast<int>(slice)) > 0;
  if (while_waiting_) while_waiting_();
  return readable;
}

int PivrelRun::WaitForExit(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      Fail("the program did not end");
      return -1;  // the destructor kills it
    }
    if (while_waiting_) {
      while_waiting_();
      std::this_thread::sleep_for(milliseconds(10));
    } else {
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace pivrel::testing
