#include "support/XServer.h"

#include <utility>

namespace pivrel::testing {

Launched<XServer> XServer::Start(XServerOptions options) {
  ChildSpec spec;
  // The display number comes on stdout once the server accepts clients.
  spec.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"};
  spec.stdout_to = ChildSpec::Stdout::Pipe;
  if (!options.log.empty()) {
    spec.stderr_to = ChildSpec::Stderr::File;
    spec.log = options.log;
  }
  auto started = ChildProcess::Start(std::move(spec));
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
  ChildSpec spec;
  spec.argv = {"trayer",       "--edge", "top",         "--align", "right",         "--widthtype", "request",
               "--height",     "24",     "--SetDockType", "true",  "--transparent", "false",       "--tint",
               "0x404040"};
  spec.environment = std::move(environment);
  if (!log.empty()) {
    spec.stdout_to = ChildSpec::Stdout::File;
    spec.stderr_to = ChildSpec::Stderr::AsStdout;
    spec.log = log;
  }
  return ChildProcess::Start(std::move(spec));
}

}  // namespace pivrel::testing
