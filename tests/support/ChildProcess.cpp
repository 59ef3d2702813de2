#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace pivrel::testing {

namespace fs = std::filesystem;
using platform::gnu_linux::UniqueFd;
using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

namespace {

LaunchFailure SystemCallFailure(const std::string& what, int error) {
  return {LaunchFailure::Kind::SystemCall, what + ": " + std::strerror(error)};
}

// Children are forked rather than made with posix_spawn: the death signal
// and the priority can only be set by the child itself.
//
// What the forked child needs, all made before the fork: after it only
// async-signal-safe calls are allowed (the parent may have threads).
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  int stdin_fd;
  int stdout_fd;
  int stderr_fd;
  int exec_error_fd;  // close-on-exec: closes unread when the exec succeeds
  pid_t parent;
  int nice;
  int death_signal;
};

// Makes `fd` the descriptor `target`, open across the exec.
void PlaceAt(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

[[noreturn]] void RunChild(const ChildSetup& setup) {
  ::setpgid(0, 0);
  if (setup.death_signal != 0) {
    ::prctl(PR_SET_PDEATHSIG, setup.death_signal);
    if (::getppid() != setup.parent) ::_exit(127);  // the parent is gone already
  }
  if (setup.nice != 0) ::setpriority(PRIO_PROCESS, 0, setup.nice);
  // Ignored signals and the signal mask survive an exec; the program is
  // given the defaults (a bench ignores SIGPIPE, its children must not).
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  PlaceAt(setup.stdin_fd, STDIN_FILENO);
  PlaceAt(setup.stdout_fd, STDOUT_FILENO);
  PlaceAt(setup.stderr_fd, STDERR_FILENO);
  ::execve(setup.program, setup.argv, setup.envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(setup.exec_error_fd, &error, sizeof error);
  ::_exit(127);
}

int ShellStatus(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Waits until `fd` is readable or `deadline` passes; false on the deadline
// or when a signal interrupts the wait.
bool WaitReadable(int fd, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd readable{fd, POLLIN, 0};
  return ::poll(&readable, 1, static_cast<int>(left)) > 0;
}

}  // namespace

Launched<ChildProcess> ChildProcess::Start(ChildLaunch launch) {
  if (launch.argv.empty()) return LaunchFailure{LaunchFailure::Kind::SystemCall, "no program to start"};
  const std::string& name = launch.argv[0];
  fs::path program = name;
  if (name.find('/') == std::string::npos) {
    const auto found = FindOnPath(name);
    if (!found) {
      return LaunchFailure{LaunchFailure::Kind::NotInstalled,
                           name + " is not installed (not found in PATH; scripts/bootstrap.sh installs it)"};
    }
    program = *found;
  }
  std::vector<std::string> environment = launch.environment ? *launch.environment : EnvironmentWith();
  std::vector<char*> argv;
  for (std::string& argument : launch.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_input) return SystemCallFailure("open /dev/null", errno);
  UniqueFd log;
  const bool logs = launch.stdout_to == ChildLaunch::Stdout::File || launch.stderr_to == ChildLaunch::Stderr::File;
  if (logs) {
    const int mode = launch.append_log ? O_APPEND : O_TRUNC;
    log.reset(::open(launch.log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644));
    if (!log) return SystemCallFailure("open " + launch.log.string(), errno);
  }
  UniqueFd stdout_read, stdout_write;
  if (launch.stdout_to == ChildLaunch::Stdout::Pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return SystemCallFailure("pipe2", errno);
    stdout_read.reset(fds[0]);
    stdout_write.reset(fds[1]);
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return SystemCallFailure("pipe2", errno);
  UniqueFd exec_error_read(fds[0]), exec_error_write(fds[1]);

  ChildSetup setup{};
  setup.program = program.c_str();
  setup.argv = argv.data();
  setup.envp = envp.data();
  setup.stdin_fd = null_input.get();
  switch (launch.stdout_to) {
    case ChildLaunch::Stdout::Inherit: setup.stdout_fd = STDOUT_FILENO; break;
    case ChildLaunch::Stdout::Pipe: setup.stdout_fd = stdout_write.get(); break;
    case ChildLaunch::Stdout::File: setup.stdout_fd = log.get(); break;
  }
  switch (launch.stderr_to) {
    case ChildLaunch::Stderr::Inherit: setup.stderr_fd = STDERR_FILENO; break;
    case ChildLaunch::Stderr::AsStdout: setup.stderr_fd = setup.stdout_fd; break;
    case ChildLaunch::Stderr::File: setup.stderr_fd = log.get(); break;
  }
  setup.exec_error_fd = exec_error_write.get();
  setup.parent = ::getpid();
  setup.nice = launch.nice;
  setup.death_signal = launch.death_signal;

  const Clock::time_point started_at = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return SystemCallFailure("fork", errno);
  if (pid == 0) RunChild(setup);

  exec_error_write.reset();
  stdout_write.reset();
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(exec_error_read.get(), &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ChildProcess child(name, pid, stdout_read.release(), logs ? launch.log : fs::path(), started_at);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    child.Reap(true);
    return SystemCallFailure("cannot run " + program.string(), exec_error);
  }
  return Launched<ChildProcess>(std::move(child));
}

ChildProcess::ChildProcess(std::string name, pid_t pid, int stdout_fd, fs::path log, Clock::time_point started_at)
    : name_(std::move(name)), pid_(pid), stdout_(stdout_fd), log_(std::move(log)), started_at_(started_at) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : name_(std::move(other.name_)),
      pid_(std::exchange(other.pid_, -1)),
      stdout_(std::move(other.stdout_)),
      buffer_(std::move(other.buffer_)),
      log_(std::move(other.log_)),
      started_at_(other.started_at_),
      status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) Stop();
    name_ = std::move(other.name_);
    pid_ = std::exchange(other.pid_, -1);
    stdout_ = std::move(other.stdout_);
    buffer_ = std::move(other.buffer_);
    log_ = std::move(other.log_);
    started_at_ = other.started_at_;
    status_ = other.status_;
  }
  return *this;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (!ReadSome(deadline)) return std::nullopt;
  }
}

std::optional<std::string> ChildProcess::ReadToEnd(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (stdout_) {
    if (!ReadSome(deadline) && stdout_) return std::nullopt;
  }
  return std::exchange(buffer_, {});
}

bool ChildProcess::ReadSome(Clock::time_point deadline) {
  if (!stdout_ || !WaitReadable(stdout_.get(), deadline)) return false;
  char chunk[512];
  const ssize_t got = ::read(stdout_.get(), chunk, sizeof chunk);
  if (got < 0 && errno == EINTR) return false;
  if (got <= 0) {
    stdout_.reset();  // its end: nothing more will come
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::optional<int> ChildProcess::ExitStatus() { return Reap(false); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (const auto status = Reap(false)) return status;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
  if (const auto status = Reap(false)) return *status;
  if (::kill(-pid_, signal) != 0) ::kill(pid_, signal);
  if (const auto status = Wait(grace)) return *status;
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  return *Reap(true);
}

std::optional<int> ChildProcess::Reap(bool block) {
  if (status_ || pid_ <= 0) return status_;
  siginfo_t info{};
  const int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
  int rc = 0;
  while ((rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, flags)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    status_ = -1;  // someone else reaped it
    return status_;
  }
  if (info.si_pid == 0) return std::nullopt;  // still running
  // Not yet reaped, the child still holds its group's id: what it left in
  // the group can be killed without hitting a stranger that reuses the id.
  ::kill(-pid_, SIGKILL);
  int wait_status = 0;
  while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
  status_ = ShellStatus(wait_status);
  return status_;
}

std::string ChildProcess::LogTail(std::size_t max_chars) const { return log_.empty() ? "" : TailOf(log_, max_chars); }

Launched<Completed> RunToEnd(ChildLaunch launch, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const bool piped = launch.stdout_to == ChildLaunch::Stdout::Pipe;
  auto started = ChildProcess::Start(std::move(launch));
  if (!started) return started.Failure();
  ChildProcess& child = *started;
  const auto left = [&] {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()), 0ms);
  };
  std::string output;
  if (piped) {
    auto all = child.ReadToEnd(left());
    if (all) output = std::move(*all);
  }
  const auto status = child.Wait(left());
  if (!status) {
    return LaunchFailure{LaunchFailure::Kind::TimedOut,
                         child.Name() + " did not end within " + std::to_string(timeout.count()) + " ms"};
  }
  return Completed{*status, std::move(output)};
}

std::string TailOf(const fs::path& file, std::size_t max_chars) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  if (text.size() > max_chars) text = "..." + text.substr(text.size() - max_chars);
  return text;
}

std::optional<fs::path> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / program;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    for (const std::string& override_entry : overrides) replaced = replaced || name_of(override_entry) == name_of(text);
    if (!replaced) environment.push_back(text);
  }
  environment.insert(environment.end(), overrides.begin(), overrides.end());
  return environment;
}

}  // namespace pivrel::testing
