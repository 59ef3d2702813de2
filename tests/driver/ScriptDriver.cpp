#include "driver/ScriptDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QIcon>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include "app/ProgramRun.h"
#include "platform/linux/SoundSearch.h"

namespace pivrel::testing {

using namespace app;

namespace {

// A message box of the program that is up, if any.
QMessageBox* OpenMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Chooses "Exit" in the tray menu, as the user would.
void ExitFromTray(ProgramRun& program) {
  for (QAction* action : program.Tray().Menu().actions()) {
    if (action->objectName() == u"Exit1") action->trigger();
  }
}

// A PNG of `area` of the screen as the window system shows it, into `path`.
bool SaveScreenArea(const QRect& area, const QString& path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  return !shot.isNull() && shot.save(path, "PNG");
}

// "X Y W H", for a driver outside the program to aim at.
QString RectText(const QRect& rect) {
  return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

}  // namespace

QuitAfter::QuitAfter(ProgramRun& program, int milliseconds) : program_(program) {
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
  if (!program_.Started()) return;  // still starting
  timer_.stop();
  ExitFromTray(program_);
}

ScreenshotTour::ScreenshotTour(ProgramRun& program, QString folder) : program_(program), folder_(std::move(folder)) {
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
      SplashWindow* splash = &program_.Splash();
      if (splash->isVisible() && !splash_saved_) {
        if (!since_.isValid()) since_.start();
        if (since_.elapsed() < kSettle) return;
        splash_saved_ = Save(splash->frameGeometry(), "splash.png");
        since_.invalidate();
        return;
      }
      if (program_.Main().ShownOnce()) {
        stage_ = Stage::Main;
        since_.start();
      }
      return;
    }
    case Stage::Main: {
      if (since_.elapsed() < kSettle) return;
      Save(program_.Main().frameGeometry(), "main.png");
      Save(QGuiApplication::primaryScreen()->geometry(), "screen.png");
      program_.Prompt().Show(QStringLiteral("Please press a joystick button !"));
      stage_ = Stage::Prompt;
      since_.start();
      return;
    }
    case Stage::Prompt: {
      if (since_.elapsed() < kSettle) return;
      Save(program_.Prompt().frameGeometry(), "prompt.png");
      program_.Prompt().Hide();
      Note(QStringLiteral("tray host: %1").arg(QSystemTrayIcon::isSystemTrayAvailable() ? "yes" : "no"));
      Note(QStringLiteral("tray icon shown: %1").arg(program_.Tray().Icon().isVisible() ? "yes" : "no"));
      stage_ = Stage::Done;
      timer_.stop();
      ExitFromTray(program_);
      return;
    }
    case Stage::Done: return;
  }
}

ScriptRunner::ScriptRunner(ProgramRun& program, const QString& path,
                           std::shared_ptr<platform::fake::ControllerScript> controller)
    : program_(program), controller_(std::move(controller)), file_(path) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
  // Unbuffered: what the driver appends after an end of file is read later.
  if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    open_error_ = QStringLiteral("error cannot open %1: %2").arg(path, file_.errorString());
  }
  timer_.start(20);
}

void ScriptRunner::Report(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);  // the driver waits for it
}

void ScriptRunner::Fail(const QString& line) {
  Report(line);
  stopped_ = true;
  timer_.stop();
  ExitFromTray(program_);
}

void ScriptRunner::Step() {
  if (QMessageBox* box = OpenMessageBox()) {
    Report(QStringLiteral("box ") + box->text().simplified());
    box->done(QMessageBox::Ok);
    return;
  }
  if (!program_.Started()) return;  // still starting: the devices are not set
  if (!open_error_.isEmpty()) {
    Fail(open_error_);
    return;
  }
  while (!stopped_ && !paused_) {
    if (!have_current_) {
      pending_ += file_.readAll();
      const qsizetype end = pending_.indexOf('\n');
      if (end < 0) return;  // the rest is not written yet
      current_ = QString::fromUtf8(pending_.left(end)).trimmed();
      pending_.remove(0, end + 1);
      have_current_ = true;
    }
    if (!Run(current_)) return;
    have_current_ = false;
  }
}

bool ScriptRunner::Run(const QString& command) {
  MainWindow* form1 = &program_.Main();
  QMenu* menu = &program_.Tray().Menu();
  QSystemTrayIcon* tray_icon = &program_.Tray().Icon();
  const QString verb = command.section(u' ', 0, 0);
  const QString what = command.section(u' ', 1, 1);
  const QString text = command.section(u' ', 2);
  const auto control = [&](const QString& name) -> QWidget* {
    // The controls a script may name, found by their layout names.
    static const QStringList kControls = {"Label1", "Label2", "Button1", "Button2", "Button3", "RadioButton1",
                                          "RadioButton2"};
    return kControls.contains(name) ? form1->findChild<QWidget*>(name) : nullptr;
  };
  const auto caption = [](QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    // A radio button's caption never changes; its state is what matters.
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      return radio->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    return static_cast<QAbstractButton*>(widget)->text();
  };
  auto* button = qobject_cast<QAbstractButton*>(control(what));
  QWidget* shown = control(what);
  QAction* item = nullptr;  // a tray menu item named by `what`
  for (QAction* action : menu->actions()) {
    if (!what.isEmpty() && action->objectName() == what) item = action;
  }
  // Whether the window system has put `widget` on the screen, not only Qt.
  const auto exposed = [](QWidget* widget) {
    return widget->isVisible() && widget->windowHandle() != nullptr && widget->windowHandle()->isExposed();
  };

  if (verb == u"click" && button != nullptr && text.isEmpty()) {
    // Queued: a click may open a modal window, which must not run inside
    // this step.
    QTimer::singleShot(0, button, [button] { button->click(); });
  } else if (verb == u"wait" && what == u"main-shown" && text.isEmpty()) {
    if (!form1->ShownOnce()) return false;
  } else if (verb == u"wait" && (what == u"prompt-shown" || what == u"prompt-hidden") && text.isEmpty()) {
    if (program_.Prompt().isVisible() != (what == u"prompt-shown")) return false;
  } else if (verb == u"wait" && shown != nullptr && !text.isEmpty()) {
    if (caption(shown) != text) return false;
  } else if (verb == u"show" && shown != nullptr && text.isEmpty()) {
    Report(what + u'=' + caption(shown));
  } else if (verb == u"show" && what == u"font" && !text.isEmpty()) {
    // The family the window system gave the control, which the layout asked
    // for by name.
    QWidget* widget = form1->findChild<QWidget*>(text);
    if (widget == nullptr) {
      Fail(QStringLiteral("error ") + command);
      return true;
    }
    Report(QStringLiteral("font %1=%2").arg(text, QFontInfo(widget->font()).family()));
  } else if (verb == u"show" && what == u"sound" && !text.isEmpty()) {
    // Where the sound search finds the file, as the player looks it up.
    const auto directories = platform::gnu_linux::DefaultSoundSearchDirectories();
    const auto found = platform::gnu_linux::FindSoundFile(text.toStdString(), directories);
    Report(QStringLiteral("sound %1=%2").arg(text, found ? QString::fromStdString(found->string()) : "none"));
  } else if (verb == u"show" && what == u"icon" && !text.isEmpty()) {
    // The sizes the desktop's icon theme holds for the name, as a launcher
    // would look it up.
    QList<int> widths;
    for (const QSize& size : QIcon::fromTheme(text).availableSizes()) widths << size.width();
    std::sort(widths.begin(), widths.end());
    QStringList sizes;
    for (int width : widths) sizes << QString::number(width);
    Report(QStringLiteral("icon %1=%2").arg(text, sizes.isEmpty() ? QStringLiteral("none") : sizes.join(u',')));
  } else if (verb == u"minimise" && what.isEmpty()) {
    form1->showMinimized();
  } else if (verb == u"wait" && what == u"main-hidden" && text.isEmpty()) {
    if (!form1->ShownOnce() || !form1->isHidden()) return false;
  } else if (verb == u"wait" && what == u"main-restored" && text.isEmpty()) {
    // Active too: the focus it was given has arrived, and no late focus
    // change can close a menu opened next.
    if (!exposed(form1) || form1->isMinimized() || !form1->isActiveWindow()) return false;
  } else if (verb == u"wait" && what == u"tray-icon" && text.isEmpty()) {
    if (!program_.Tray().Shown()) return false;
  } else if (verb == u"wait" && (what == u"menu-shown" || what == u"menu-hidden") && text.isEmpty()) {
    if (exposed(menu) != (what == u"menu-shown")) return false;
  } else if (verb == u"show" && what == u"Form1" && text.isEmpty()) {
    const char* state = form1->isHidden() ? "hidden" : form1->isMinimized() ? "minimised" : "shown";
    Report(what + u'=' + QString::fromLatin1(state));
  } else if (verb == u"show" && what == u"TrayIcon1" && text.isEmpty()) {
    Report(what + u'=' + RectText(tray_icon->geometry()));
  } else if (verb == u"show" && item != nullptr && menu->isVisible() && text.isEmpty()) {
    const QRect local = menu->actionGeometry(item);
    Report(what + u'=' + RectText(QRect(menu->mapToGlobal(local.topLeft()), local.size())));
  } else if (verb == u"save" && (what == u"Form1" || what == u"Form2") && !text.isEmpty()) {
    // Drawn by Qt itself, so it works offscreen too, where the window
    // system has nothing to photograph. The prompt only while it is up: a
    // hidden window would come out as whatever it last held.
    const bool prompt = what == u"Form2";
    QWidget* window = prompt ? static_cast<QWidget*>(&program_.Prompt()) : form1;
    if ((prompt && !program_.Prompt().isVisible()) || !window->grab().save(text, "PNG")) {
      Fail(QStringLiteral("error ") + command);
      return true;
    }
  } else if (verb == u"choose" && item != nullptr && item->isCheckable() && (text == u"on" || text == u"off")) {
    // Queued as a click: a failure it shows is modal.
    if (item->isChecked() != (text == u"on")) QTimer::singleShot(0, item, [item] { item->trigger(); });
  } else if (verb == u"wait" && item != nullptr && item->isCheckable() && (text == u"checked" || text == u"unchecked")) {
    if (item->isChecked() != (text == u"checked")) return false;
  } else if (verb == u"wait" && what == u"tray-microphone" && (text == u"open" || text == u"closed")) {
    if (program_.Tray().ShowsMicrophoneOpen() != (text == u"open")) return false;
  } else if ((verb == u"wait" && what == u"log" && !text.isEmpty()) ||
             (verb == u"show" && what == u"log-count" && !text.isEmpty())) {
    int equal = 0;
    int starting = 0;
    const auto* memo = form1->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next()) {
      if (block.text() == text) ++equal;
      if (block.text().startsWith(text)) ++starting;
    }
    if (verb == u"wait" && equal == 0) return false;
    if (verb == u"show") Report(QStringLiteral("log-count %1=%2").arg(text).arg(starting));
  } else if (verb == u"save" && what == u"TrayIcon1" && !text.isEmpty()) {
    const QRect area = tray_icon->geometry();
    if (area.isEmpty() || !SaveScreenArea(area, text)) {
      Fail(QStringLiteral("error ") + command);
      return true;
    }
  } else if (verb == u"hold" && controller_ != nullptr && !what.isEmpty() && text.isEmpty()) {
    core::ButtonSnapshot buttons;
    bool valid = true;
    if (what != u"none") {
      for (const QString& number : what.split(u',')) {
        bool ok = false;
        const int held = number.toInt(&ok);
        valid = valid && ok && held >= 0 && held < static_cast<int>(buttons.size());
        if (valid) buttons.set(static_cast<std::size_t>(held));
      }
    }
    if (!valid) {
      Fail(QStringLiteral("error ") + command);
      return true;
    }
    controller_->buttons = buttons;
  } else if (verb == u"show" && what == u"Memo1" && text.isEmpty()) {
    auto* monitor = form1->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    Report(what + u'=' + monitor->toPlainText().split(u'\n').join(QStringLiteral(" | ")));
  } else if (verb == u"wait" && what == u"line" && !text.isEmpty()) {
    // The time of day that begins the timed lines differs from run to run.
    auto* monitor = form1->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    const QStringList lines = monitor->toPlainText().split(u'\n');
    if (std::none_of(lines.begin(), lines.end(), [&](const QString& line) { return line.endsWith(text); })) return false;
  } else if (verb == u"wait" && (what == u"enabled" || what == u"disabled") &&
             qobject_cast<QPushButton*>(control(text)) != nullptr) {
    if (control(text)->isEnabled() != (what == u"enabled")) return false;
  } else if (verb == u"pause" && what.toInt() > 0 && text.isEmpty()) {
    // Reported first: the driver knows the pause has begun.
    Report(QStringLiteral("done ") + command);
    paused_ = true;
    timer_.stop();
    QTimer::singleShot(what.toInt(), &timer_, [this] {
      paused_ = false;
      if (!stopped_) timer_.start();
    });
    return true;
  } else if (verb == u"quit" && what.isEmpty()) {
    Report(QStringLiteral("done ") + command);
    stopped_ = true;
    timer_.stop();
    ExitFromTray(program_);
    return true;
  } else {
    Fail(QStringLiteral("error ") + command);
    return true;
  }
  Report(QStringLiteral("done ") + command);
  return true;
}

}  // namespace pivrel::testing
