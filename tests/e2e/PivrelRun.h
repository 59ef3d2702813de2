// One run of the real pivrel binary driven through its script hook
// (PIVREL_TEST_SCRIPT): the script file is written as the driver goes, and
// the program reports each command it has done on its stdout. Used by the
// end-to-end test and the end-to-end latency benchmark.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pivrel::testing {

class PivrelRun {
 public:
  // Starts `binary` with the offscreen Qt platform, no window system,
  // XDG_CONFIG_HOME = `config_home` and the script `script` (created empty);
  // the rest of the environment is this process's, without other PIVREL_
  // hooks. Throws std::runtime_error when the program cannot be started.
  PivrelRun(const std::string& binary, const std::filesystem::path& config_home,
            const std::filesystem::path& script);
  // Kills the program if it is still running.
  ~PivrelRun();

  PivrelRun(const PivrelRun&) = delete;
  PivrelRun& operator=(const PivrelRun&) = delete;

  // Hands the program one command and waits until it reports it done.
  bool Do(const std::string& command, std::chrono::seconds timeout);
  // Waits for the line `wanted` on the program's stdout. A failed command,
  // a message box or the end of the program fails at once.
  bool Expect(const std::string& wanted, std::chrono::seconds timeout);
  // What the program reported for "show <control>"; nothing on failure.
  std::optional<std::string> Show(const std::string& control, std::chrono::seconds timeout);
  // The exit status once the program has ended (128 + signal when killed by
  // one), or -1 when it did not end within `timeout`.
  int WaitForExit(std::chrono::seconds timeout);

  // Why the last call failed, with every line the program reported.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);

  std::filesystem::path script_path_;
  std::ofstream script_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::string error_;
};

}  // namespace pivrel::testing
