// Turns SIGTERM, SIGINT and SIGHUP (session end, Ctrl+C, the terminal gone)
// into a call on the user-interface thread, so the program can let go of a
// held key and end cleanly instead of dying with it pressed.
//
// The handlers are installed once for the whole process, as early as it
// can (CatchFromNowOn), and never taken away again: a signal that comes
// before the run can watch for it waits for the watcher, and the later
// signals of a burst that come while the run is ending change nothing,
// instead of ending the process by the signal's default action.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace pivrel::app {

class QuitSignals {
 public:
  // Installs the handlers if they are not yet. False when they cannot be
  // (no pipe): the signals then keep their default action.
  static bool CatchFromNowOn();

  // Watches for the signals (installing the handlers if need be);
  // `on_signal` runs on the user-interface thread once per signal that
  // arrives, the ones that came before the watcher first. Only one watcher
  // may exist at a time.
  explicit QuitSignals(std::function<void(int signal_number)> on_signal);
  // Stops watching: signals from now on are dropped.
  ~QuitSignals();

  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pivrel::app
