// Turns SIGTERM, SIGINT and SIGHUP (session end, Ctrl+C, the terminal gone)
// into a call on the user-interface thread, so the program can let go of a
// held key and end cleanly instead of dying with it pressed.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace pivrel::app {

class QuitSignals {
 public:
  // Installs the handlers; `on_signal` runs on the user-interface thread, once
  // per signal that arrives. Only one watcher may exist at a time. If the
  // self-pipe cannot be made, the signals keep their default action.
  explicit QuitSignals(std::function<void(int signal_number)> on_signal);
  // Restores the handlers that were there before and closes the pipe.
  ~QuitSignals();

  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void(int)> on_signal_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pivrel::app
