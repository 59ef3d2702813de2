// The composition root of one run: the platform's ports, the windows, the
// session that drives them, and how the run starts, ends and shows what went
// wrong. The program's entry routine and the test build's driver both run
// the program through it.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CapturePrompt.h"
#include "app/ControllerActivityWatch.h"
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/SessionWindows.h"
#include "app/SplashWindow.h"
#include "app/TrayIcon.h"
#include "core/Session.h"
#include "core/ports/InputDevices.h"
#include "core/ports/Microphone.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"
#include "platform/linux/WindowInputFeed.h"

class QSocketNotifier;

namespace pivrel::app {

class QuitSignals;
class WindowGoneWatch;
class WindowInputFilter;

// Task monitor lines that come before the main window can show them (the
// platform's problems while starting), kept and handed on once it can.
class PendingLines final : public core::TaskMonitor {
 public:
  void AppendLine(std::string_view line) override;
  // From now on lines go to `monitor` (which must outlive this object), the
  // kept ones first; nullptr keeps them again.
  void AttachTo(core::TaskMonitor* monitor);

 private:
  std::vector<std::string> kept_;
  core::TaskMonitor* monitor_ = nullptr;
};

// Where the platform announces controllers that come and go. The run waits
// on the descriptor with the message loop and, when the news says so, has
// the session look at its controllers. Nothing is polled.
class ControllerWatch {
 public:
  virtual ~ControllerWatch() = default;
  // Asked once the devices are started: a descriptor (owned by the watch)
  // that is readable while there is news; -1 when nothing is watched.
  virtual int Descriptor() = 0;
  // Takes the pending news without blocking; true when controllers may
  // have come or gone.
  virtual bool TakeNews() = 0;
  // Asked once the devices are started: the task monitor's line when
  // controllers cannot be watched for; empty otherwise.
  virtual std::string FailureLine() = 0;
};

// The platform a run uses; every port but the window feed and the
// controller watch must be set.
struct ProgramPlatform {
  std::unique_ptr<core::InputDevices> input;
  std::unique_ptr<core::Output> output;
  std::unique_ptr<core::Sound> sound;
  std::unique_ptr<core::SettingsBackend> settings;
  // Told what the microphone does; kept as long as the microphone. May be null.
  std::shared_ptr<core::MicrophoneListener> microphone_news;
  // The microphone gate's source.
  std::unique_ptr<core::Microphone> microphone;
  std::shared_ptr<platform::gnu_linux::WindowInputFeed> window_feed;  // may be null
  // May be null: controllers are then looked for only at start. It may
  // refer to `input`: replacing one replaces (or drops) the other.
  std::unique_ptr<ControllerWatch> controller_watch;
  // What to wait on for a controller's events; may be empty (the relay
  // then reads at its tick only).
  ControllerActivityWatch::DescriptorOf controller_descriptor;
  // Lines about the output method, logged after the device lines.
  std::vector<std::string> startup_lines;
  // Problems the platform reports while running; attached to the task
  // monitor once the start-up has written its lines. Never null.
  std::shared_ptr<PendingLines> problems = std::make_shared<PendingLines>();
};

class ProgramRun {
 public:
  // `boxes` puts every message box of the run on the screen; `title` is the
  // caption of the application's error display. Needs the application
  // object. Creates the windows, all hidden; starts nothing.
  ProgramRun(BoxPresenter& boxes, std::string title, ProgramPlatform platform);
  // Destroys the windows, then the session and the platform.
  ~ProgramRun();

  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Start() then, when it went on, Run(). Returns the exit status: 0, or 1
  // when the start failed.
  int Exec();
  // Starts the session: settings, devices and their lines, the output
  // lines. An error escaping the start is shown with no window of the
  // program left up, and fails the run. False when the run ends here
  // (failed, or closed meanwhile).
  bool Start();
  // Shows the main window (the splash first) and runs the message loop
  // until the run ends.
  void Run();

  // Ends the run: a modal window that is up (the splash, a message box)
  // closes at once and its showing returns; the message loops end.
  void Terminate();
  // Closes the main window as its close box does.
  void Close();

  ExceptionDisplay& Exceptions() { return exceptions_; }
  core::Session& Session() { return session_; }
  MainWindow& Main() { return *main_; }
  CapturePrompt& Prompt() { return *prompt_; }
  SplashWindow& Splash() { return *splash_; }
  TrayIcon& Tray() { return *tray_; }
  const QtSessionTimers& Timers() const { return timers_; }
  ControllerActivityWatch& ControllerWake() { return wake_; }
  bool Started() const { return started_; }
  bool Terminating() const { return terminating_; }

 private:
  void OnClose();
  void OnWindowGone();
  // Wakes the session when the platform has news of controllers.
  void WatchControllers();
  void EndSession();

  ExceptionDisplay exceptions_;
  ErrorBoxOnScreen errors_;
  ProgramPlatform platform_;
  UserTimeClock clock_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<CapturePrompt> prompt_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<TrayIcon> tray_;
  SessionWindows windows_;
  QtSessionTimers timers_;
  ControllerActivityWatch wake_;
  core::Session session_;
  std::unique_ptr<WindowInputFilter> input_filter_;
  std::unique_ptr<QuitSignals> quit_signals_;
  std::unique_ptr<WindowGoneWatch> gone_watch_;
  std::unique_ptr<QSocketNotifier> controller_watch_;
  QObject connections_;  // context of the application's signals; gone with the run
  bool started_ = false;
  bool failed_ = false;
  bool terminating_ = false;
};

// The look every window of the program shares: the Fusion style with the
// classic palette, the program icon, and Tahoma. Call once after the
// application object exists.
void SetUpApplicationLook();

}  // namespace pivrel::app
