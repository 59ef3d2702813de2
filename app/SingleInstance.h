// One Pivrel per settings file. The first start holds a lock keyed to the
// settings file's path and listens on a local socket beside it; a later
// start finds the lock taken and, through the socket, asks the first to
// bring its window to the front, then ends. The lock goes with the process,
// however it ends, so a killed Pivrel never keeps the next one out; the
// socket it leaves behind is replaced by the next lock holder.
//
// Both live in $XDG_RUNTIME_DIR, or in a folder of the user's own under
// /tmp when that is unset or unusable. Where no lock can be had at all,
// Pivrel runs as if it were the first.
#pragma once

#include <QLocalServer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/UniqueFd.h"

namespace pivrel::app {

class SingleInstance {
 public:
  // Takes the lock for `settings_path` when no other Pivrel holds it.
  explicit SingleInstance(const std::string& settings_path);
  ~SingleInstance();

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Another Pivrel runs for this settings file.
  bool AnotherRuns() const { return another_runs_; }

  // For a later start: asks the running Pivrel to show its window, waiting
  // up to `timeout` (it may be starting). True when it confirmed.
  bool AskToShow(std::chrono::milliseconds timeout);

  // For the first: from now on `show` runs on the user-interface thread
  // whenever a later start asks. Needs the application object.
  void Serve(std::function<void()> show);

 private:
  platform::gnu_linux::UniqueFd lock_;
  QString socket_path_;
  bool another_runs_ = false;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace pivrel::app
