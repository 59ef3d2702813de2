#include "app/Program.h"

#include <QDialog>
#include <QSessionManager>
#include <QStyleFactory>

#include <stdexcept>

#include "app/ClassicLook.h"
#include "app/QuitSignals.h"
#include "app/WindowInputFilter.h"

namespace pivrel::app {

Program::Program(BoxPresenter& boxes, std::string title)
    : exceptions_(boxes, std::move(title)), errors_(boxes) {
  // Only closing Form1 ends the run; hiding it into the tray or closing the
  // splash must not.
  QApplication::setQuitOnLastWindowClosed(false);
  quit_signals_ = std::make_unique<QuitSignals>([this](int) { EndSession(); });
  // The session may still be cancelled: let go of a held key, nothing more.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &connections_, [this](QSessionManager&) {
    if (form1_) form1_->Engine().ReleaseHeld();
  });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &connections_, [this] {
    if (form1_) form1_->StopRelayAtSessionEnd();
  });
}

Program::~Program() { DestroyWindows(); }

void Program::CreateWindows(PlatformServices services) {
  if (!services.create_input_root || !services.sink || !services.sound || !services.window_feed) {
    throw std::invalid_argument("The platform services are incomplete");
  }
  services_ = std::move(services);
  input_filter_ = std::make_unique<WindowInputFilter>(services_.window_feed);
  form1_ = std::make_unique<TForm1>(Form1Context{
      .state = state_,
      .create_input_root = services_.create_input_root,
      .sink = *services_.sink,
      .sound = *services_.sound,
      .startup_lines = services_.startup_lines,
      .exceptions = exceptions_,
      .errors = errors_,
      .terminate = [this] { Terminate(); },
  });
  // Problems the platform met so far, and later ones, go to the task monitor.
  if (services_.problems) services_.problems->AttachTo(form1_.get());
  form2_ = std::make_unique<TForm2>();
  form3_ = std::make_unique<TForm3>();
  form1_->AttachSplash(form3_.get());
  form1_->AttachPrompt(form2_.get());
}

void Program::Run() {
  if (!form1_) return;
  if (!terminating_) form1_->show();
  // Told to terminate before the loop ever ran (during the start or the
  // splash): that request is lost to a loop started now, so ask again. The
  // loop then only finishes what is pending, and leaves no quit request
  // behind that would end the next modal window at once.
  if (terminating_) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QApplication::exec();
}

void Program::Terminate() {
  terminating_ = true;
  // Each modal window runs a loop of its own inside the call that showed
  // it; closing it ends that loop. Bounded, in case one refuses to go.
  for (int attempt = 0; attempt < 16; ++attempt) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    } else {
      modal->close();
    }
  }
  QCoreApplication::exit(0);
}

void Program::EndSession() {
  if (form1_) form1_->StopRelayAtSessionEnd();
  Terminate();
}

void Program::DestroyWindows() {
  if (services_.problems) services_.problems->AttachTo(nullptr);
  if (form1_) {
    form1_->AttachSplash(nullptr);
    form1_->AttachPrompt(nullptr);
  }
  form3_.reset();
  form2_.reset();
  form1_.reset();
}

int RunProject1(Program& program, const std::function<PlatformServices()>& make_platform) {
  try {
    program.CreateWindows(make_platform());
    program.Run();
  } catch (...) {
    // No window of the program stays up behind the error.
    program.DestroyWindows();
    program.Exceptions().ShowCurrentException();
  }
  return 0;
}

void SetUpApplicationLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ClassicPalette());
  QApplication::setWindowIcon(ProgramIcon());
  RegisterBundledFonts();
}

}  // namespace pivrel::app
