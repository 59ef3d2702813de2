#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>

#include <utility>

#include "app/TimeText.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "relay/InputDevices.h"
#include "resources/Pictures.h"

namespace pivrel::app {

using namespace colors;

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kTaskMonitorLines = 10000;  // past this the oldest lines go
constexpr int kTrayCheckMilliseconds = 2000;

// Whether the tray host speaks StatusNotifierItem (over D-Bus) rather than
// the X11 embedding protocol; such hosts report single activations only.
bool StatusNotifierHostRunning() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* tooltip, bool bold,
                        const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(tooltip));
  button->setFont(LayoutFont("Tahoma", 9, bold));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  button->setGeometry(geometry);
  return button;
}

BevelPanel* MakePanel(QWidget* parent, const char* name, Bevel outer, Bevel inner, const QColor& color,
                      const QRect& geometry) {
  auto* panel = new BevelPanel(parent, outer, inner, color);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setGeometry(geometry);
  return panel;
}

ClassicGroupBox* MakeGroupBox(QWidget* parent, const char* name, const char* title, const QRect& geometry) {
  auto* box = new ClassicGroupBox(QString::fromLatin1(title), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(LayoutFont("Tahoma", 9));
  SetColor(*box, QPalette::WindowText, clGray);
  box->setGeometry(geometry);
  return box;
}

AutoSizeLabel* MakeBindingLabel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* label = new AutoSizeLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(LayoutFont("Tahoma", 9));
  SetColor(*label, QPalette::WindowText, clBlack);
  label->setGeometry(geometry);
  return label;
}

QRadioButton* MakeRadioButton(QWidget* parent, const char* name, const char* text, const QRect& geometry) {
  auto* radio = new QRadioButton(QString::fromLatin1(text), parent);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setFont(LayoutFont("Tahoma", 9));
  SetColor(*radio, QPalette::WindowText, clGray);
  radio->setCursor(Qt::PointingHandCursor);
  radio->setGeometry(geometry);
  return radio;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(resources::IconPicture(size), QSize(size, size));
  return icon;
}

bool RestoresWindow(QSystemTrayIcon::ActivationReason reason, bool status_notifier_host) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: return true;
    case QSystemTrayIcon::Trigger: return status_notifier_host;
    default: return false;
  }
}

TrayMouseAction TrayMouseActionFor(QEvent::Type type, Qt::MouseButton button) {
  const bool counted = button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
  switch (type) {
    case QEvent::MouseButtonPress: return button == Qt::RightButton ? TrayMouseAction::Swallow : TrayMouseAction::PassOn;
    case QEvent::MouseButtonRelease:
      return button == Qt::RightButton ? TrayMouseAction::OpenMenu : TrayMouseAction::PassOn;
    case QEvent::MouseButtonDblClick: return counted ? TrayMouseAction::Restore : TrayMouseAction::PassOn;
    default: return TrayMouseAction::PassOn;
  }
}

TForm1::TForm1(Form1Context context)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::move(context)),
      state_(context_.state),
      engine_(state_, context_.sink, context_.sound, *this),
      capture_(state_, *this, *this, *this, context_.errors,
               [](std::string_view name, std::string_view value) { settings::StoreSetting(name, value); }) {
  CreateLayout();
  CreateTray();

  loading_ = true;
  settings::LoadSettings(state_, *this, context_.errors);
  loading_ = false;

  // The native window exists from here on; it stays hidden.
  const auto handle = static_cast<platform::WindowHandle>(winId());
  relay::StartInputDevices(state_, context_.create_input_root, handle, *this, *this, context_.errors);
  for (const std::string& line : context_.startup_lines) AppendLogLine(line);
}

TForm1::~TForm1() {
  engine_.ReleaseHeld();  // whatever way the run ended, no key stays down
  delete TrayIcon1;       // before the menu it shows
  TrayIcon1 = nullptr;
}

void TForm1::CreateLayout() {
  setObjectName("Form1");
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowIcon(ProgramIcon());
  setPalette(ClassicPalette());
  SetColor(*this, QPalette::Window, clMenu);
  setAutoFillBackground(true);
  setFont(LayoutFont("Tahoma", 11));
  setFixedSize(151, 213);
  setWindowOpacity(230.0 / 255.0);
  move(558, 320);

  Panel1 = MakePanel(this, "Panel1", Bevel::None, Bevel::None, clMenu, QRect(0, 0, 151, 213));
  Panel1->setFont(LayoutFont("Hemi Head 426", 11));

  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(1, 1, 150, 56);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setMaximumBlockCount(kTaskMonitorLines);
  Memo1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  Memo1->setFont(LayoutFont("Tahoma", 9));
  SetColor(*Memo1, QPalette::Base, clGray);
  SetColor(*Memo1, QPalette::Text, clLime);
  Memo1->setCursor(Qt::CrossCursor);
  Memo1->viewport()->setCursor(Qt::CrossCursor);

  GroupBox2 = MakeGroupBox(Panel1, "GroupBox2", " Joystick button ", QRect(1, 58, 150, 41));
  Panel5 = MakePanel(GroupBox2, "Panel5", Bevel::Raised, Bevel::Raised, clMenu, QRect(6, 13, 71, 24));
  Button2 = MakeButton(Panel5, "Button2", "Set Button", "Set a joystick button", false, QRect(3, 3, 65, 18));
  Panel6 = MakePanel(GroupBox2, "Panel6", Bevel::Raised, Bevel::Lowered, clBtnFace, QRect(82, 12, 63, 21));
  Panel3 = MakePanel(Panel6, "Panel3", Bevel::Lowered, Bevel::None, clLime, QRect(3, 3, 57, 15));
  Label2 = MakeBindingLabel(Panel3, "Label2", QRect(14, 2, 3, 11));

  GroupBox1 = MakeGroupBox(Panel1, "GroupBox1", " Virtual input key ", QRect(1, 100, 150, 42));
  Panel7 = MakePanel(GroupBox1, "Panel7", Bevel::Raised, Bevel::Raised, clMenu, QRect(6, 13, 71, 24));
  Button3 = MakeButton(Panel7, "Button3", "Set Key", "Set a keyboard or mouse key", false, QRect(3, 3, 65, 18));
  Panel4 = MakePanel(GroupBox1, "Panel4", Bevel::Raised, Bevel::Lowered, clBtnFace, QRect(82, 12, 63, 21));
  Panel8 = MakePanel(Panel4, "Panel8", Bevel::Lowered, Bevel::None, clLime, QRect(3, 3, 56, 15));
  Label1 = MakeBindingLabel(Panel8, "Label1", QRect(9, 2, 3, 11));

  GroupBox3 = MakeGroupBox(Panel1, "GroupBox3", " Radio Sounds ", QRect(0, 142, 151, 31));
  RadioButton1 = MakeRadioButton(GroupBox3, "RadioButton1", "Enable", QRect(18, 12, 49, 17));
  RadioButton2 = MakeRadioButton(GroupBox3, "RadioButton2", "Disable", QRect(88, 12, 49, 17));

  Panel2 = MakePanel(Panel1, "Panel2", Bevel::Lowered, Bevel::Raised, clMenu, QRect(29, 176, 97, 27));
  Button1 = MakeButton(Panel2, "Button1", "Bind", "Bind your defined keys !", true, QRect(4, 3, 89, 21));
  SetColor(*Button1, QPalette::ButtonText, clWindowText);

  Label4 = new QLabel("0", Panel1);
  Label4->setObjectName("Label4");
  Label4->setGeometry(8, 176, 6, 14);
  Label4->hide();

  Label3 = new QLabel(QString::fromLatin1(kCreditLine), Panel1);
  Label3->setObjectName("Label3");
  Label3->setFont(LayoutFont("Arial", 9));
  SetColor(*Label3, QPalette::WindowText, clWindowText);
  Label3->setGeometry(30, 202, 94, 12);

  // Tab order: the task monitor, the key's group, the controller button's
  // group, the toggle, the radio sounds.
  setTabOrder(Memo1, Button3);
  setTabOrder(Button3, Button2);
  setTabOrder(Button2, Button1);
  setTabOrder(Button1, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);

  auto make_timer = [this](const char* name, int interval) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    return timer;
  };
  Timer1 = make_timer("Timer1", 33);
  SetTimer1 = make_timer("SetTimer1", 33);
  SetTimer2 = make_timer("SetTimer2", 50);

  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Handle([this] { Timer1Timer(); }); });
  QObject::connect(SetTimer1, &QTimer::timeout, this, [this] { SetTimer1Timer(); });
  QObject::connect(SetTimer2, &QTimer::timeout, this, [this] { SetTimer2Timer(); });
  QObject::connect(Button2, &QPushButton::clicked, this, [this] { Handle([this] { Button2Click(); }); });
  QObject::connect(Button3, &QPushButton::clicked, this, [this] { Handle([this] { Button3Click(); }); });
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Handle([this] { Button1Click(); }); });
  QObject::connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) Handle([this] { settings::RadioButton1Click(state_); });
  });
  QObject::connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) Handle([this] { settings::RadioButton2Click(state_); });
  });
}

void TForm1::CreateTray() {
  // The menu is a top-level popup of its own, so it works while a modal
  // window (the splash, the prompt) blocks this one.
  menu_ = std::make_unique<QMenu>();
  PopupMenu1 = menu_.get();
  PopupMenu1->setObjectName("PopupMenu1");
  Visitus1 = PopupMenu1->addAction("Visit us");
  Visitus1->setObjectName("Visitus1");
  Info1 = PopupMenu1->addAction("Report a bug");
  Info1->setObjectName("Info1");
  Exit1 = PopupMenu1->addAction("Exit");
  Exit1->setObjectName("Exit1");
  QObject::connect(Visitus1, &QAction::triggered, this, [this] { Handle([this] { Visitus1Click(); }); });
  QObject::connect(Info1, &QAction::triggered, this, [this] { Handle([this] { Info1Click(); }); });
  QObject::connect(Exit1, &QAction::triggered, this, [this] { Handle([this] { Exit1Click(); }); });
  // The program's active window comes to the front before the menu opens.
  // It already has the focus; asking for it again would race the menu's
  // own grab and could close the menu as it opens.
  QObject::connect(PopupMenu1, &QMenu::aboutToShow, this, [] {
    if (QWidget* active = QApplication::activeWindow()) active->raise();
  });

  TrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
  TrayIcon1->setObjectName("TrayIcon1");
  TrayIcon1->setContextMenu(PopupMenu1);
  QObject::connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    Handle([this, reason] {
      if (RestoresWindow(reason, status_notifier_host_)) RestoreFromTray();
    });
  });
  tray_host_ = QSystemTrayIcon::isSystemTrayAvailable();
  status_notifier_host_ = tray_host_ && StatusNotifierHostRunning();
  TrayIcon1->show();
  // Qt embeds the icon as a widget of its own, created and re-created as
  // hosts come and go; watching the application finds it every time.
  qApp->installEventFilter(this);

  // A tray host may start after the program (or go away): look again now
  // and then; the icon appears as soon as there is one.
  tray_check_ = new QTimer(this);
  tray_check_->setInterval(kTrayCheckMilliseconds);
  QObject::connect(tray_check_, &QTimer::timeout, this, [this] { Handle([this] { CheckTrayHost(); }); });
  tray_check_->start();
}

void TForm1::CheckTrayHost() {
  if (TrayIcon1 == nullptr) return;
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  if (available && !tray_host_) {
    status_notifier_host_ = StatusNotifierHostRunning();
    // Qt docks an embedded icon by itself (it then has a place on the
    // screen); one offered over D-Bus must be offered again to a host that
    // came later. Offering it again closes an open menu: wait for that.
    if (TrayIcon1->geometry().isEmpty()) {
      if (PopupMenu1->isVisible()) return;
      TrayIcon1->hide();
      TrayIcon1->show();
    }
  }
  if (!available && tray_host_ && shown_once_ && !closed_ && isHidden()) {
    // The host went away with the window in it: bring the window back to
    // the taskbar so it is never lost.
    showMinimized();
  }
  tray_host_ = available;
}

void TForm1::Button1Click() {
  if (Timer1->isActive()) {
    Timer1->stop();
    // Unlike a plain stop, what the relay holds goes up now: no key is left
    // down until the next "Bind".
    engine_.ReleaseHeld();
    Button1->setText("Bind");
    AppendLogLine("* " + CurrentTimeText() + "- Engine stoped..");
    state_.EngineOn = 0;
    Label4->setText("0");
  } else {
    Timer1->start();
    Button1->setText("Unbind");
    AppendLogLine("* " + CurrentTimeText() + "- Starting engine..");
    state_.EngineOn = 1;
    Label4->setText("1");
  }
}

void TForm1::Visitus1Click() {
  // The address is kept as a host name; the desktop needs a scheme to open it.
  QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(kWebAddress)));
}

void TForm1::Info1Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMailAddress))); }

void TForm1::Exit1Click() { close(); }

void TForm1::Timer1Timer() { engine_.PollBoundButton(); }

void TForm1::FormShow() {
  if (splash_ != nullptr && !splash_->isVisible()) splash_->exec();
}

void TForm1::FormClose() {
  // A capture tick waiting for its prompt ends without touching a device.
  capture_.Shutdown();
  if (Timer1->isActive()) Button1Click();
  // A press outstanding while Timer1 was held off (a capture) goes up too.
  engine_.ReleaseHeld();
  relay::StopInputDevices(state_, *this);
}

void TForm1::AppendLogLine(std::string_view line) {
  Memo1->appendPlainText(FromUtf8(line));
  Memo1->moveCursor(QTextCursor::End);
  Memo1->ensureCursorVisible();
}

void TForm1::SetButtonEnabled(relay::CommandButton button, bool enabled) {
  switch (button) {
    case relay::CommandButton::Button1: Button1->setEnabled(enabled); break;
    case relay::CommandButton::Button2: Button2->setEnabled(enabled); break;
    case relay::CommandButton::Button3: Button3->setEnabled(enabled); break;
  }
}

QTimer* TForm1::TimerOf(relay::WindowTimer timer) const {
  switch (timer) {
    case relay::WindowTimer::Timer1: return Timer1;
    case relay::WindowTimer::SetTimer1: return SetTimer1;
    case relay::WindowTimer::SetTimer2: return SetTimer2;
  }
  return Timer1;
}

bool TForm1::IsTimerEnabled(relay::WindowTimer timer) const { return TimerOf(timer)->isActive(); }

void TForm1::SetTimerEnabled(relay::WindowTimer timer, bool enabled) {
  QTimer* target = TimerOf(timer);
  // Enabling a running timer leaves its period alone.
  if (!enabled) {
    target->stop();
  } else if (!target->isActive()) {
    target->start();
  }
}

void TForm1::SetKeyLabel(std::string_view caption) { Label1->SetCaption(FromUtf8(caption)); }

void TForm1::SetButtonLabel(std::string_view caption) { Label2->SetCaption(FromUtf8(caption)); }

void TForm1::Button2Click() {
  // The relay pauses during the capture: what it holds goes up now rather
  // than staying down until the capture ends.
  engine_.ReleaseHeld();
  capture_.Button2Click();
}

void TForm1::Button3Click() { capture_.Button3Click(); }

void TForm1::SetTimer1Timer() {
  ++ticks_in_progress_[0];
  Handle([this] { capture_.CaptureJoystickButton(); });
  --ticks_in_progress_[0];
}

void TForm1::SetTimer2Timer() {
  ++ticks_in_progress_[1];
  Handle([this] { capture_.CaptureKeyOrMouseButton(); });
  --ticks_in_progress_[1];
}

void TForm1::AttachPrompt(TForm2* prompt) {
  if (prompt_ != nullptr) prompt_->OnKeyDown = nullptr;
  prompt_ = prompt;
  if (prompt_ == nullptr) return;
  prompt_->OnKeyDown = [this](QKeyEvent& event) {
    const int virtual_key = event.key() == Qt::Key_Escape ? relay::kEscapeKey : 0;
    Handle([this, virtual_key] { capture_.FormKeyDown(virtual_key); });
  };
}

std::string TForm1::Label4Caption() const { return Label4->text().toStdString(); }

void TForm1::SetPromptText(std::string_view text) {
  if (prompt_ != nullptr) prompt_->SetPromptText(FromUtf8(text));
}

bool TForm1::PromptShowing() const { return prompt_ != nullptr && prompt_->isVisible(); }

void TForm1::ShowPromptModal() {
  if (prompt_ == nullptr) return;
  // The capture shows the prompt from inside its timer's tick, and its later
  // ticks must run while the prompt is up. Qt never delivers a timer's
  // timeout again while the previous one is still being handled, so stand-ins
  // with the same intervals deliver the ticks of a capture timer whose tick
  // is waiting here, for as long as that timer stays enabled.
  QTimer stand_in1;
  QTimer stand_in2;
  const auto stand_in_for = [this](QTimer& stand_in, QTimer* timer, int slot, void (TForm1::*tick)()) {
    stand_in.setTimerType(Qt::PreciseTimer);
    stand_in.setInterval(timer->interval());
    QObject::connect(&stand_in, &QTimer::timeout, this, [this, timer, slot, tick] {
      if (ticks_in_progress_[slot] > 0 && timer->isActive()) (this->*tick)();
    });
    stand_in.start();
  };
  stand_in_for(stand_in1, SetTimer1, 0, &TForm1::SetTimer1Timer);
  stand_in_for(stand_in2, SetTimer2, 1, &TForm1::SetTimer2Timer);
  prompt_->exec();
}

void TForm1::ClosePrompt() {
  // Takes effect when control is back in the prompt's loop.
  if (PromptShowing()) prompt_->done(QDialog::Rejected);
}

void TForm1::CheckSoundRadio(bool enable) {
  (enable ? RadioButton1 : RadioButton2)->setChecked(true);
  // A handler that failed while the settings load fails the load.
  if (load_failure_) std::rethrow_exception(std::exchange(load_failure_, nullptr));
}

void TForm1::StopRelayAtSessionEnd() {
  Timer1->stop();
  SetTimer1->stop();
  SetTimer2->stop();
  engine_.ReleaseHeld();
}

void TForm1::RestoreFromTray() {
  if (!shown_once_ || closed_) return;
  if (isHidden() || isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TForm1::setVisible(bool visible) {
  if (visible && first_show_ && isHidden()) {
    first_show_ = false;
    Handle([this] { FormShow(); });
    if (closed_) return;  // closed while the splash was up: never shown
  }
  QWidget::setVisible(visible);
  if (visible && !closed_) shown_once_ = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  closed_ = true;
  tray_check_->stop();
  Handle([this] { FormClose(); });
  if (context_.terminate) context_.terminate();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
    return false;
  }
  // The icon Qt embeds into an X11 tray; StatusNotifier hosts handle clicks
  // themselves and never send these.
  if (!watched->isWidgetType() || watched->objectName() != u"QSystemTrayIconSys") return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (TrayMouseActionFor(type, mouse->button())) {
    case TrayMouseAction::PassOn: return false;
    case TrayMouseAction::Swallow: return true;
    case TrayMouseAction::OpenMenu: {
      // Once the release has been delivered: a popup opened inside the
      // delivery of a mouse event can be closed again by it.
      const QPoint at = mouse->globalPosition().toPoint();
      QTimer::singleShot(0, this, [this, at] {
        if (!closed_) PopupMenu1->popup(at);
      });
      return true;
    }
    case TrayMouseAction::Restore:
      Handle([this] { RestoreFromTray(); });
      return true;
  }
  return false;
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || TrayIcon1 == nullptr) return;
  // Into the tray only when there is one: without a host the window keeps
  // its taskbar button, or it could not be reached again.
  if (!TrayIcon1->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  QTimer::singleShot(0, this, [this] {
    if (isMinimized() && !closed_) hide();
  });
}

}  // namespace pivrel::app
