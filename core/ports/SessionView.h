// What the session needs of the front end: the windows it shows, the three
// timers that drive it and the time of day for log lines. The front end
// implements them; tests record them.
#pragma once

#include <string>
#include <string_view>

namespace pivrel::core {

// The task monitor: a log of lines in the main window.
class TaskMonitor {
 public:
  virtual ~TaskMonitor() = default;
  // Appends `line` as the new last line and scrolls it into view.
  virtual void AppendLine(std::string_view line) = 0;
};

class SessionView : public TaskMonitor {
 public:
  // A modal message box with the caption "Pivrel" and the error icon.
  // Returns when it has been closed; timers keep ticking meanwhile, so the
  // session may be called again from inside.
  virtual void ShowErrorBox(std::string_view text) = 0;
  // An error that ended a user's action ("Failed to set data for 'Jbutton'"),
  // shown as the application's error display shows it. Modal as above.
  virtual void ShowFailure(std::string_view message) = 0;

  virtual void ShowControllerButtonLabel(std::string_view text) = 0;
  virtual void ShowKeyLabel(std::string_view text) = 0;
  // The toggle reads "Unbind" while bound, "Bind" otherwise.
  virtual void ShowBound(bool bound) = 0;
  // "Bind", "Set Button" and "Set Key" together.
  virtual void EnableCommands(bool enabled) = 0;
  // Checks "Enable" or "Disable"; showing a choice is not choosing it.
  virtual void ShowSoundsEnabled(bool enabled) = 0;

  // The tray menu's "Microphone gate" item is checked exactly while `on`.
  virtual void ShowMicrophoneGate(bool on) = 0;
  // The tray icon shows an open microphone exactly while `open`.
  virtual void ShowMicrophoneOpen(bool open) = 0;

  // The capture's prompt: shown modally over the other windows and returning
  // at once (timers keep ticking while it is up); a new text replaces the old.
  virtual void ShowPrompt(std::string_view text) = 0;
  virtual void HidePrompt() = 0;
};

enum class SessionTimer {
  Relay,                 // 33 ms
  ControllerCapture,     // 33 ms
  KeyCapture,            // 50 ms
};

class SessionTimers {
 public:
  virtual ~SessionTimers() = default;
  // Starting a running timer leaves its period alone.
  virtual void SetRunning(SessionTimer timer, bool running) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local time of day in the user's long time format ("14:05:09").
  virtual std::string TimeOfDayText() = 0;
};

}  // namespace pivrel::core
