// A private D-Bus session bus for tests: nothing of the user's session, no
// service activation (only what the test starts runs), and a policy that
// lets every client own any name and call anyone.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace pivrel::testing {

struct SessionBus {
  ChildProcess daemon;  // the bus ends with it
  std::string address;  // for DBUS_SESSION_BUS_ADDRESS
};

// Starts dbus-daemon listening on the unix socket `socket`, with its
// configuration in `folder`/bus.conf and its messages in
// `folder`/dbus-daemon.log, in `environment` (nothing: this process's).
// Returns once it has printed its address, by which time it listens;
// TimedOut or Ended with its log's tail when it does not within `timeout`.
Launched<SessionBus> StartSessionBus(const std::filesystem::path& folder, const std::filesystem::path& socket,
                                     std::optional<std::vector<std::string>> environment,
                                     std::chrono::milliseconds timeout);

}  // namespace pivrel::testing
