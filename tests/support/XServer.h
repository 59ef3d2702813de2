// A private X server for tests and benchmarks, and a tray host on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace pivrel::testing {

struct XServerOptions {
  // Screen 0 as WIDTHxHEIGHTxDEPTH.
  std::string screen = "1024x768x24";
  std::chrono::milliseconds start_timeout{30'000};
  // Where the server's messages go; empty: this process's stderr.
  std::filesystem::path log;
};

// Xvfb on a display it picks itself (-displayfd), so that parallel runs
// never collide; no TCP. It does not reset when its last client leaves
// (-noreset): a server that resets refuses connections meanwhile.
class XServer {
 public:
  // Returns once the server accepts clients (it reports its display only
  // then): NotInstalled without Xvfb, TimedOut or Ended when it reports
  // none, with its log's tail.
  static Launched<XServer> Start(XServerOptions options = {});

  // ":N"; still there after Stop().
  const std::string& Display() const { return display_; }
  pid_t Pid() const { return server_.Pid(); }
  // Ends the server now, as the destructor would: SIGTERM, then SIGKILL
  // after ChildProcess::kDefaultGrace.
  void Stop() { server_.Stop(); }

 private:
  XServer(ChildProcess server, std::string display) : server_(std::move(server)), display_(std::move(display)) {}

  ChildProcess server_;
  std::string display_;
};

// trayer, an XEmbed tray host: a panel 24 px high at the top right of the
// screen named by DISPLAY in `environment`, that docks tray icons from the
// moment it runs. Its messages go to `log` (this process's stderr when
// empty). The returned child is the host; it ends with it.
Launched<ChildProcess> StartTrayHost(std::vector<std::string> environment, const std::filesystem::path& log = {});

}  // namespace pivrel::testing
