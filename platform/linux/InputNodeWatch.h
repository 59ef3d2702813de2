// Tells when event nodes come and go in the input directory, so that
// controllers plugged in after start are found without polling: udev's
// monitor where udev runs (its events come once the node's permissions are
// set), else inotify on the directory itself (a system with a bare devtmpfs).
//
// Everything is behind one descriptor, readable while there is news: the
// notifications, and a single-shot timer for a retry the owner asks for
// (a node whose permissions come a moment after the node). Nothing fires
// while nothing happens.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/Problems.h"
#include "platform/linux/UniqueFd.h"

struct udev;
struct udev_monitor;

namespace pivrel::platform::gnu_linux {

struct UdevFree {
  void operator()(udev* handle) const noexcept;
};
struct UdevMonitorFree {
  void operator()(udev_monitor* monitor) const noexcept;
};

struct InputNodeWatchOptions {
  std::string input_dir = "/dev/input";
  // Present while udev runs. udev is used only for the system's own input
  // directory, whose nodes it announces.
  std::string udev_control = "/run/udev/control";
};

class InputNodeWatch {
 public:
  enum class Source { Udev, Inotify };

  // Sets the watch up: udev's monitor when udev runs and the directory is
  // the system's, else (or when the monitor cannot be had) inotify on the
  // directory. On failure `failure` names the call and errno.
  static std::unique_ptr<InputNodeWatch> Create(const InputNodeWatchOptions& options, SystemFailure& failure);
  ~InputNodeWatch();
  InputNodeWatch(const InputNodeWatch&) = delete;
  InputNodeWatch& operator=(const InputNodeWatch&) = delete;

  // Readable while notifications or an expired retry are pending; owned by
  // the watch.
  int Fd() const { return epoll_.get(); }
  Source Via() const { return monitor_ ? Source::Udev : Source::Inotify; }

  // Takes every pending notification without blocking. True when an event
  // node came, went or changed its permissions, when notifications were
  // lost (so anything may have changed), or when the retry timer expired.
  bool Drain();

  // Makes Fd readable once, `delay` from now (replacing an earlier retry).
  void RetryAfter(std::chrono::milliseconds delay);

 private:
  InputNodeWatch() = default;
  // Sets udev's monitor up; its descriptor, or -1 when it cannot be had.
  int OpenUdevMonitor();
  bool DrainUdev();
  bool DrainInotify();
  bool DrainTimer();

  std::string input_dir_;
  UniqueFd epoll_;
  UniqueFd inotify_;
  UniqueFd timer_;
  std::unique_ptr<udev, UdevFree> udev_;
  std::unique_ptr<udev_monitor, UdevMonitorFree> monitor_;
};

}  // namespace pivrel::platform::gnu_linux
