// One run of the real pivrel binary driven through its script hook
// (PIVREL_TEST_SCRIPT): the script file is written as the driver goes, and
// the program reports each command it has done on its stdout. Used by the
// end-to-end test and the end-to-end latency benchmark.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace pivrel::testing {

// How the program is started, where a test needs more than the default.
struct PivrelRunOptions {
  // The Qt platform plugin. "offscreen" needs no window system; any other
  // wants DISPLAY (or WAYLAND_DISPLAY) in `environment`.
  std::string platform = "offscreen";
  // "NAME=VALUE" entries given to the program last; each replaces what the
  // program would otherwise inherit under that name.
  std::vector<std::string> environment;
  // Called at least every 20 ms while a call waits for the program: for a
  // test that serves the program on its own thread (a D-Bus service that
  // the program calls synchronously would otherwise stall both).
  std::function<void()> while_waiting;
};

class PivrelRun {
 public:
  // Starts `binary` with the offscreen Qt platform, no window system,
  // XDG_CONFIG_HOME = `config_home` and the script `script` (created empty);
  // the rest of the environment is this process's, without other PIVREL_
  // hooks. Throws std::runtime_error when the program cannot be started.
  PivrelRun(const std::string& binary, const std::filesystem::path& config_home,
            const std::filesystem::path& script);
  // The same with the platform, more environment and a waiting hook from
  // `options`. Throws std::invalid_argument when `options.environment` names
  // QT_QPA_PLATFORM, XDG_CONFIG_HOME or PIVREL_TEST_SCRIPT, which are set
  // from the arguments.
  PivrelRun(const std::string& binary, const std::filesystem::path& config_home,
            const std::filesystem::path& script, PivrelRunOptions options);
  // Kills the program if it is still running.
  ~PivrelRun();

  PivrelRun(const PivrelRun&) = delete;
  PivrelRun& operator=(const PivrelRun&) = delete;

  // Hands the program one command and waits until it reports it done.
  bool Do(const std::string& command, std::chrono::seconds timeout);
  // Waits for the line `wanted` on the program's stdout. A failed command,
  // a message box (other than an allowed one) or the end of the program
  // fails at once.
  bool Expect(const std::string& wanted, std::chrono::seconds timeout);
  // A message box with exactly `text` may come up from now on without
  // failing the waits (the program dismisses it); e.g. "Joystick not found."
  // on a machine that may or may not have a controller.
  void AllowBox(const std::string& text) { allowed_boxes_.push_back("box " + text); }
  // From now on every message box fails the waits again.
  void ForbidBoxes() { allowed_boxes_.clear(); }
  // What the program reported for "show <control>"; nothing on failure.
  std::optional<std::string> Show(const std::string& control, std::chrono::seconds timeout);
  // Sends `signal` to the program.
  void Signal(int signal);
  // The exit status once the program has ended (128 + signal when killed by
  // one), or -1 when it did not end within `timeout`.
  int WaitForExit(std::chrono::seconds timeout);

  // Why the last call failed, with every line the program reported.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  // The program's next report line within `timeout`, calling the waiting
  // hook meanwhile; nothing when none came.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  std::filesystem::path script_path_;
  std::ofstream script_;
  std::optional<ChildProcess> child_;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::string error_;
  std::vector<std::string> allowed_boxes_;
  std::function<void()> while_waiting_;
};

}  // namespace pivrel::testing
