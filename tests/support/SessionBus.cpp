#include "support/SessionBus.h"

#include <fstream>
#include <utility>

namespace pivrel::testing {

namespace fs = std::filesystem;

Launched<SessionBus> StartSessionBus(const fs::path& folder, const fs::path& socket,
                                     std::optional<std::vector<std::string>> environment,
                                     std::chrono::milliseconds timeout) {
  const fs::path config = folder / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path="
                        << socket.string()
                        << "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
  ChildLaunch launch;
  launch.argv = {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=1"};
  launch.environment = std::move(environment);
  launch.stdout_to = ChildLaunch::Stdout::Pipe;
  launch.stderr_to = ChildLaunch::Stderr::File;
  launch.log = folder / "dbus-daemon.log";
  auto started = ChildProcess::Start(std::move(launch));
  if (!started) return started.Failure();
  ChildProcess daemon = std::move(started).Take();
  auto address = daemon.ReadLine(timeout);
  if (!address || address->empty()) {
    const auto status = daemon.ExitStatus();
    return LaunchFailure{status ? LaunchFailure::Kind::Ended : LaunchFailure::Kind::TimedOut,
                         "dbus-daemon printed no address" +
                             (status ? " (it ended with status " + std::to_string(*status) + ")"
                                     : " within " + std::to_string(timeout.count()) + " ms") +
                             "; its log:\n" + daemon.LogTail()};
  }
  return SessionBus{std::move(daemon), std::move(*address)};
}

}  // namespace pivrel::testing
