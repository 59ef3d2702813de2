// The session's view of the front end: the main window, the prompt, the
// tray icon and the message boxes behind core::SessionView, the three timers behind
// core::SessionTimers, and the time of day behind core::Clock.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "app/CapturePrompt.h"
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/TrayIcon.h"
#include "core/ports/SessionView.h"

namespace pivrel::app {

class SessionWindows final : public core::SessionView {
 public:
  // All must outlive this object.
  SessionWindows(MainWindow& main, CapturePrompt& prompt, TrayIcon& tray, ErrorBoxOnScreen& boxes,
                 ExceptionDisplay& failures)
      : main_(main), prompt_(prompt), tray_(tray), boxes_(boxes), failures_(failures) {}

  void AppendLine(std::string_view line) override { main_.AppendLine(line); }
  void ShowErrorBox(std::string_view text) override { boxes_.ShowError(text); }
  void ShowFailure(std::string_view message) override { failures_.Show(message); }
  void ShowControllerButtonLabel(std::string_view text) override { main_.ShowControllerButtonLabel(text); }
  void ShowKeyLabel(std::string_view text) override { main_.ShowKeyLabel(text); }
  void ShowBound(bool bound) override { main_.ShowBound(bound); }
  void EnableCommands(bool enabled) override { main_.EnableCommands(enabled); }
  void ShowSoundsEnabled(bool enabled) override { main_.ShowSoundsEnabled(enabled); }
  void ShowMicrophoneGate(bool on) override { tray_.ShowMicrophoneGate(on); }
  void ShowMicrophoneOpen(bool open) override { tray_.ShowMicrophoneOpen(open); }
  void ShowPrompt(std::string_view text) override;
  void HidePrompt() override { prompt_.Hide(); }

 private:
  MainWindow& main_;
  CapturePrompt& prompt_;
  TrayIcon& tray_;
  ErrorBoxOnScreen& boxes_;
  ExceptionDisplay& failures_;
};

// The relay (33 ms), controller-button capture (33 ms) and key capture
// (50 ms) timers, precise, ticking into `on_tick`.
class QtSessionTimers final : public core::SessionTimers {
 public:
  explicit QtSessionTimers(std::function<void(core::SessionTimer)> on_tick);
  void SetRunning(core::SessionTimer timer, bool running) override;
  bool Running(core::SessionTimer timer) const { return TimerOf(timer).isActive(); }
  int Interval(core::SessionTimer timer) const { return TimerOf(timer).interval(); }

 private:
  QTimer& TimerOf(core::SessionTimer timer);
  const QTimer& TimerOf(core::SessionTimer timer) const;

  QTimer relay_;
  QTimer controller_capture_;
  QTimer key_capture_;
};

class UserTimeClock final : public core::Clock {
 public:
  std::string TimeOfDayText() override;
};

}  // namespace pivrel::app
