#include "app/ProgramRun.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <stdexcept>

#include "app/ClassicLook.h"
#include "app/QuitSignals.h"
#include "app/WindowGoneWatch.h"
#include "app/WindowInputFilter.h"

namespace pivrel::app {

namespace {

// The platform's ports, checked before anything refers to them.
ProgramPlatform Checked(ProgramPlatform platform) {
  if (!platform.input || !platform.output || !platform.sound || !platform.settings || !platform.microphone ||
      !platform.problems) {
    throw std::invalid_argument("The platform is incomplete");
  }
  return platform;
}

}  // namespace

void PendingLines::AppendLine(std::string_view line) {
  if (monitor_ != nullptr) {
    monitor_->AppendLine(line);
  } else {
    kept_.emplace_back(line);
  }
}

void PendingLines::AttachTo(core::TaskMonitor* monitor) {
  monitor_ = monitor;
  if (monitor_ == nullptr) return;
  for (const std::string& line : kept_) monitor_->AppendLine(line);
  kept_.clear();
}

ProgramRun::ProgramRun(BoxPresenter& boxes, std::string title, ProgramPlatform platform)
    : exceptions_(boxes, std::move(title)),
      errors_(boxes),
      platform_(Checked(std::move(platform))),
      main_(std::make_unique<MainWindow>()),
      prompt_(std::make_unique<CapturePrompt>()),
      splash_(std::make_unique<SplashWindow>()),
      tray_(std::make_unique<TrayIcon>(*main_, [this] { Close(); })),
      windows_(*main_, *prompt_, *tray_, errors_, exceptions_),
      timers_([this](core::SessionTimer timer) { session_.OnTimer(timer); }),
      wake_(platform_.controller_descriptor, [this] { session_.OnControllerActivity(); }),
      session_(core::SessionPorts{
          .view = windows_,
          .timers = timers_,
          .clock = clock_,
          .devices = *platform_.input,
          .output = *platform_.output,
          .sound = *platform_.sound,
          .settings = *platform_.settings,
          .microphone = *platform_.microphone,
          .wake = wake_,
      }) {
  // Only closing the main window ends the run; hiding it into the tray or
  // closing the splash must not.
  QApplication::setQuitOnLastWindowClosed(false);
  if (platform_.window_feed) input_filter_ = std::make_unique<WindowInputFilter>(platform_.window_feed);
  quit_signals_ = std::make_unique<QuitSignals>([this](int) { EndSession(); });
  // The desktop session may still be cancelled: let go of a held key, nothing more.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &connections_,
                   [this](QSessionManager&) { session_.ReleaseHeld(); });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &connections_, [this] { session_.EndAtSessionEnd(); });

  main_->SetActions(MainWindowActions{
      .toggle_bound = [this] { session_.ToggleBound(); },
      .capture_button = [this] { session_.CaptureControllerButton(); },
      .capture_key = [this] { session_.CaptureKeyOrMouseButton(); },
      .choose_sounds = [this](bool enabled) { session_.ChooseSounds(enabled); },
      .close = [this] { OnClose(); },
      .before_first_show = [this] { splash_->ShowUntilDone(); },
      .tray_icon_shown = [this] { return tray_->Shown(); },
  });
  tray_->SetMicrophoneGateChoice([this](bool on) { session_.ChooseMicrophoneGate(on); });
  prompt_->on_escape = [this] { session_.CancelCapture(); };
  gone_watch_ = std::make_unique<WindowGoneWatch>(*main_, [this] { OnWindowGone(); });
}

ProgramRun::~ProgramRun() {
  controller_watch_.reset();
  platform_.problems->AttachTo(nullptr);
  // Whatever way the run ended, no key stays down.
  session_.Close();
  gone_watch_.reset();
  input_filter_.reset();
  tray_.reset();
  splash_.reset();
  prompt_.reset();
  main_.reset();
}

int ProgramRun::Exec() {
  if (Start()) Run();
  return failed_ ? 1 : 0;
}

bool ProgramRun::Start() {
  core::Session::StartResult start;
  try {
    start = session_.Start();
  } catch (...) {
    // Nothing the settings or devices hold gets here; this is the last
    // line of defence. No window of the program stays up behind the error.
    failed_ = true;
    session_.Close();
    tray_->Retire();
    tray_->Icon().hide();
    prompt_->hide();
    main_->hide();
    exceptions_.ShowCurrentException();
    return false;
  }
  if (start.outcome == core::Session::StartResult::Outcome::Closed) return false;
  started_ = true;
  for (const std::string& line : platform_.startup_lines) windows_.AppendLine(line);
  platform_.problems->AttachTo(&windows_);
  WatchControllers();
  return true;
}

void ProgramRun::WatchControllers() {
  ControllerWatch* watch = platform_.controller_watch.get();
  if (watch == nullptr) return;
  if (const std::string line = watch->FailureLine(); !line.empty()) windows_.AppendLine(line);
  const int descriptor = watch->Descriptor();
  if (descriptor < 0) return;
  controller_watch_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
  QObject::connect(controller_watch_.get(), &QSocketNotifier::activated, controller_watch_.get(), [this, watch] {
    if (watch->TakeNews()) session_.OnControllersChanged();
  });
}

void ProgramRun::Run() {
  if (!terminating_) main_->show();
  // Told to terminate before the loop ever ran (during the splash): that
  // request is lost to a loop started now, so ask again. The loop then only
  // finishes what is pending, and leaves no quit request behind that would
  // end the next modal window at once.
  if (terminating_) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QApplication::exec();
}

void ProgramRun::Close() {
  // The close box's way, so a window that was never shown closes the same.
  if (!main_->Closed()) main_->close();
}

void ProgramRun::OnClose() {
  if (tray_) tray_->Retire();
  session_.Close();
  Terminate();
}

void ProgramRun::OnWindowGone() {
  if (main_->Closed()) return;
  main_->MarkGone();
  OnClose();
}

void ProgramRun::Terminate() {
  terminating_ = true;
  // Each modal window with a loop of its own runs it inside the call that
  // showed it; closing it ends that loop. Bounded, in case one refuses to go.
  for (int attempt = 0; attempt < 16; ++attempt) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
      dialog->hide();
    } else {
      modal->close();
    }
  }
  QCoreApplication::exit(0);
}

void ProgramRun::EndSession() {
  session_.EndAtSessionEnd();
  Terminate();
}

void SetUpApplicationLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ClassicPalette());
  QApplication::setWindowIcon(ProgramIcon());
  RegisterBundledFonts();
}

}  // namespace pivrel::app
