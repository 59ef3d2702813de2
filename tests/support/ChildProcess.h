// Child processes for tests and benchmarks: plain POSIX, no Qt, so that any
// test or bench can start the programs it needs beside the one under test.
//
// A ChildProcess owns one started program. Each child runs in a process
// group of its own with stdin on /dev/null; when it ends, whatever it left in
// that group is killed with it. By default it also gets SIGKILL when the
// thread that started it ends, so that a crashed test leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/UniqueFd.h"

namespace pivrel::testing {

// Why a program (or a server built on one) did not start.
struct LaunchFailure {
  enum class Kind {
    NotInstalled,  // the program is not on the PATH
    SystemCall,    // a pipe, fork, open or exec failed
    TimedOut,      // it started but was not ready (or not done) in time
    Ended,         // it ended before it was ready
  };
  Kind kind;
  // The program, what went wrong and, where it has one, the tail of its log.
  std::string message;
};

// What a start gave: the started T, or why it failed.
template <class T>
class Launched {
 public:
  Launched(T value) : value_(std::move(value)) {}  // NOLINT: either side converts
  Launched(LaunchFailure failure) : failure_(std::move(failure)) {}  // NOLINT

  explicit operator bool() const { return value_.has_value(); }
  // Only when started.
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Moves the started T out; only when started.
  T Take() && { return std::move(*value_); }
  // Only when not started.
  const LaunchFailure& Failure() const { return failure_; }

 private:
  std::optional<T> value_;
  LaunchFailure failure_{LaunchFailure::Kind::SystemCall, {}};
};

struct ChildLaunch {
  // argv[0] is looked up on the PATH unless it holds a '/'.
  std::vector<std::string> argv;
  // "NAME=VALUE" entries; nothing: this process's environment.
  std::optional<std::vector<std::string>> environment;

  // Pipe: ReadLine and ReadToEnd read it. File: into `log`.
  enum class Stdout { Inherit, Pipe, File };
  Stdout stdout_to = Stdout::Inherit;
  // AsStdout: the same place as stdout (the pipe, the log file or ours).
  enum class Stderr { Inherit, AsStdout, File };
  Stderr stderr_to = Stderr::Inherit;
  // The log file for Stdout::File and Stderr::File (one file for both);
  // created, and emptied first unless `append_log`.
  std::filesystem::path log;
  bool append_log = false;

  // Below 0 favours the child where that is allowed (as root).
  int nice = 0;
  // Sent to the child when the thread that started it ends; 0 for none.
  int death_signal = SIGKILL;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultGrace{10'000};

  // Starts `launch.argv` and returns once the program has been executed (or
  // failed to be: NotInstalled or SystemCall).
  static Launched<ChildProcess> Start(ChildLaunch launch);

  // Stop(SIGTERM, kDefaultGrace) if still running.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] as given.
  const std::string& Name() const { return name_; }
  pid_t Pid() const { return pid_; }
  // Clock::now() just before the program was started.
  Clock::time_point StartedAt() const { return started_at_; }

  // The next line of a piped stdout, without its '\n'. Nothing when none is
  // complete within `timeout`, when stdout has closed, or when a signal
  // interrupts the wait (so that an interrupted bench stops at once).
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // The rest of a piped stdout up to its end; nothing when it does not end
  // within `timeout` (or a signal interrupts the wait).
  std::optional<std::string> ReadToEnd(std::chrono::milliseconds timeout);

  // Its exit status once it has ended: the exit code, or 128 + the number of
  // the signal that ended it (-1 when something else reaped it). Never waits.
  std::optional<int> ExitStatus();
  bool Running() { return !ExitStatus().has_value(); }
  // Waits up to `limit` for it to end by itself; its status, or nothing when
  // it is still running (it is left running).
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // Sends `signal` to its group, waits up to `grace`, then kills what is
  // left. Its status; at once when it has already ended.
  int Stop(int signal = SIGTERM, std::chrono::milliseconds grace = kDefaultGrace);

  // Up to the last `max_chars` of its log file; empty without one.
  std::string LogTail(std::size_t max_chars = 1500) const;

 private:
  ChildProcess(std::string name, pid_t pid, int stdout_fd, std::filesystem::path log, Clock::time_point started_at);
  // Reads what stdout has by `deadline` into the buffer; false when nothing
  // came (closed, timed out or interrupted).
  bool ReadSome(Clock::time_point deadline);
  // Reaps the child once it has ended, killing its group's rest first.
  std::optional<int> Reap(bool block);

  std::string name_;
  pid_t pid_ = -1;
  platform::gnu_linux::UniqueFd stdout_;
  std::string buffer_;  // read from stdout, not yet returned
  std::filesystem::path log_;
  Clock::time_point started_at_;
  std::optional<int> status_;
};

// What a program that was run to its end gave.
struct Completed {
  int status;          // as ChildProcess::ExitStatus()
  std::string output;  // its stdout when piped
};

// Starts `launch` and waits up to `timeout` for it to end (TimedOut when it
// does not; it is stopped then). Its stdout is collected when piped.
Launched<Completed> RunToEnd(ChildLaunch launch, std::chrono::milliseconds timeout);

// Up to the last `max_chars` of `file`, "..." first where cut; empty when
// it cannot be read.
std::string TailOf(const std::filesystem::path& file, std::size_t max_chars = 1500);

// Where `program` is on the PATH; nothing when it is not there.
std::optional<std::filesystem::path> FindOnPath(const std::string& program);

// This process's environment as "NAME=VALUE" entries, with `overrides`
// replacing the entries of the same names (or added where there are none).
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides = {});

}  // namespace pivrel::testing
