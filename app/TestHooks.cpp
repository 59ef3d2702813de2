#include "app/TestHooks.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

#include "app/Program.h"

namespace pivrel::app {

namespace {

// A message box of the program that is up, if any.
QMessageBox* OpenMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

}  // namespace

QuitAfter::QuitAfter(Program& program, int milliseconds) : program_(program) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
  timer_.setSingleShot(false);
  timer_.start(milliseconds);
}

void QuitAfter::Step() {
  timer_.setInterval(100);
  if (QMessageBox* box = OpenMessageBox()) {
    box->done(QMessageBox::Ok);
    return;  // the start-up goes on; look again shortly
  }
  TForm1* form1 = program_.Form1();
  if (form1 == nullptr) return;  // still constructing
  timer_.stop();
  form1->Exit1->trigger();
}

ScreenshotTour::ScreenshotTour(Program& program, QString folder) : program_(program), folder_(std::move(folder)) {
  QDir().mkpath(folder_);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
  timer_.start(100);
}

bool ScreenshotTour::Save(const QRect& area, const char* name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const QString path = QDir(folder_).filePath(QString::fromLatin1(name));
  const bool saved = !shot.isNull() && shot.save(path, "PNG");
  std::fprintf(stderr, "screenshot %s: %s (%dx%d)\n", name, saved ? "saved" : "FAILED", shot.width(), shot.height());
  return saved;
}

void ScreenshotTour::Note(const QString& line) {
  QFile file(QDir(folder_).filePath(QStringLiteral("tray.txt")));
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + u'\n').toUtf8());
}

void ScreenshotTour::Step() {
  // Windows need a moment after showing to be mapped and painted.
  constexpr qint64 kSettle = 700;
  switch (stage_) {
    case Stage::WaitForWindows: {
      if (QMessageBox* box = OpenMessageBox()) {
        if (!since_.isValid()) since_.start();
        if (since_.elapsed() < kSettle) return;
        if (!box_saved_) box_saved_ = Save(box->frameGeometry(), "box.png");
        box->done(QMessageBox::Ok);
        since_.invalidate();
        return;
      }
      TForm3* splash = program_.Form3();
      if (splash != nullptr && splash->isVisible() && !splash_saved_) {
        if (!since_.isValid()) since_.start();
        if (since_.elapsed() < kSettle) return;
        splash_saved_ = Save(splash->frameGeometry(), "splash.png");
        since_.invalidate();
        return;
      }
      TForm1* form1 = program_.Form1();
      if (form1 != nullptr && form1->ShownOnce()) {
        stage_ = Stage::Main;
        since_.start();
      }
      return;
    }
    case Stage::Main: {
      if (since_.elapsed() < kSettle) return;
      TForm1* form1 = program_.Form1();
      Save(form1->frameGeometry(), "main.png");
      Save(QGuiApplication::primaryScreen()->geometry(), "screen.png");
      TForm2* prompt = program_.Form2();
      prompt->SetPromptText(QStringLiteral("Please press a joystick button !"));
      prompt->show();
      stage_ = Stage::Prompt;
      since_.start();
      return;
    }
    case Stage::Prompt: {
      if (since_.elapsed() < kSettle) return;
      TForm2* prompt = program_.Form2();
      Save(prompt->frameGeometry(), "prompt.png");
      prompt->hide();
      TForm1* form1 = program_.Form1();
      Note(QStringLiteral("tray host: %1").arg(QSystemTrayIcon::isSystemTrayAvailable() ? "yes" : "no"));
      Note(QStringLiteral("tray icon shown: %1").arg(form1->TrayIcon1->isVisible() ? "yes" : "no"));
      form1->showMinimized();
      stage_ = Stage::Minimised;
      since_.start();
      return;
    }
    case Stage::Minimised: {
      if (since_.elapsed() < kSettle) return;
      TForm1* form1 = program_.Form1();
      Note(QStringLiteral("minimised into the tray: %1").arg(form1->isHidden() ? "yes" : "no"));
      // The host reports a double click on the icon.
      emit form1->TrayIcon1->activated(QSystemTrayIcon::DoubleClick);
      stage_ = Stage::Restored;
      since_.start();
      return;
    }
    case Stage::Restored: {
      if (since_.elapsed() < kSettle) return;
      TForm1* form1 = program_.Form1();
      Note(QStringLiteral("restored by a double click: %1")
               .arg(form1->isVisible() && !form1->isMinimized() ? "yes" : "no"));
      stage_ = Stage::Done;
      timer_.stop();
      form1->Exit1->trigger();
      return;
    }
    case Stage::Done: return;
  }
}

}  // namespace pivrel::app
