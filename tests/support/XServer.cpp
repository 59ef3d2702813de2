#include "support/XServer.h"

#include <utility>

namespace pivrel::testing {

Launched<XServer> XServer::Start(XServerOptions options) {
  ChildLaunch launch;
  // The display number comes on stdout once the server accepts clients.
  launch.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"};
  launch.stdout_to = ChildLaunch::Stdout::Pipe;
  if (!options.log.empty()) {
    launch.stderr_to = ChildLaunch::Stderr::File;
    launch.log = options.log;
  }
  auto started = ChildProcess::Start(std::move(launch));
  if (!started) return started.Failure();
  ChildProcess server = std::move(started).Take();
  const auto number = server.ReadLine(options.start_timeout);
  if (!number || number->empty()) {
    const auto status = server.ExitStatus();
    std::string message = status ? "Xvfb ended (status " + std::to_string(*status) + ") before reporting a display"
                                 : "Xvfb did not report a display within " +
                                       std::to_string(options.start_timeout.count()) + " ms";
    if (!options.log.empty()) message += "; its log:\n" + server.LogTail();
    return LaunchFailure{status ? LaunchFailure::Kind::Ended : LaunchFailure::Kind::TimedOut, message};
  }
  return XServer(std::move(server), ":" + *number);
}

Launched<ChildProcess> StartTrayHost(std::vector<std::string> environment, const std::filesystem::path& log) {
  ChildLaunch launch;
  launch.argv = {"trayer",       "--edge", "top",         "--align", "right",         "--widthtype", "request",
               "--height",     "24",     "--SetDockType", "true",  "--transparent", "false",       "--tint",
               "0x404040"};
  launch.environment = std::move(environment);
  if (!log.empty()) {
    launch.stdout_to = ChildLaunch::Stdout::File;
    launch.stderr_to = ChildLaunch::Stderr::AsStdout;
    launch.log = log;
  }
  return ChildProcess::Start(std::move(launch));
}

}  // namespace pivrel::testing
