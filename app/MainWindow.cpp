#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

#include "resources/Pictures.h"

namespace pivrel::app {

using namespace colors;

namespace {

constexpr int kTaskMonitorLines = 10000;  // past this the oldest lines go

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* tooltip, bool bold,
                        const QColor& text_color, const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(tooltip));
  button->setFont(LayoutFont("Tahoma", 9, bold));
  SetColor(*button, QPalette::ButtonText, text_color);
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

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  CreateLayout();
}

void MainWindow::CreateLayout() {
  // Object names are the layout's own; tests and accessibility tools find
  // the controls by them.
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

  auto* panel = MakePanel(this, "Panel1", Bevel::None, Bevel::None, clMenu, QRect(0, 0, 151, 213));
  panel->setFont(LayoutFont("Hemi Head 426", 11));

  task_monitor_ = new QPlainTextEdit(panel);
  task_monitor_->setObjectName("Memo1");
  task_monitor_->setGeometry(1, 1, 150, 56);
  task_monitor_->setReadOnly(true);
  task_monitor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  task_monitor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  task_monitor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  task_monitor_->setMaximumBlockCount(kTaskMonitorLines);
  task_monitor_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  task_monitor_->setFont(LayoutFont("Tahoma", 9));
  SetColor(*task_monitor_, QPalette::Base, clGray);
  SetColor(*task_monitor_, QPalette::Text, clLime);
  task_monitor_->setCursor(Qt::CrossCursor);
  task_monitor_->viewport()->setCursor(Qt::CrossCursor);

  auto* button_group = MakeGroupBox(panel, "GroupBox2", " Joystick button ", QRect(1, 58, 150, 41));
  auto* set_button_panel =
      MakePanel(button_group, "Panel5", Bevel::Raised, Bevel::Raised, clMenu, QRect(6, 13, 71, 24));
  set_button_ = MakeButton(set_button_panel, "Button2", "Set Button", "Set a joystick button", false, clSilver,
                           QRect(3, 3, 65, 18));
  auto* button_frame = MakePanel(button_group, "Panel6", Bevel::Raised, Bevel::Lowered, clBtnFace, QRect(82, 12, 63, 21));
  auto* button_field = MakePanel(button_frame, "Panel3", Bevel::Lowered, Bevel::None, clLime, QRect(3, 3, 57, 15));
  button_label_ = MakeBindingLabel(button_field, "Label2", QRect(14, 2, 3, 11));

  auto* key_group = MakeGroupBox(panel, "GroupBox1", " Virtual input key ", QRect(1, 100, 150, 42));
  auto* set_key_panel = MakePanel(key_group, "Panel7", Bevel::Raised, Bevel::Raised, clMenu, QRect(6, 13, 71, 24));
  set_key_ = MakeButton(set_key_panel, "Button3", "Set Key", "Set a keyboard or mouse key", false, clSilver,
                        QRect(3, 3, 65, 18));
  auto* key_frame = MakePanel(key_group, "Panel4", Bevel::Raised, Bevel::Lowered, clBtnFace, QRect(82, 12, 63, 21));
  auto* key_field = MakePanel(key_frame, "Panel8", Bevel::Lowered, Bevel::None, clLime, QRect(3, 3, 56, 15));
  key_label_ = MakeBindingLabel(key_field, "Label1", QRect(9, 2, 3, 11));

  auto* sounds_group = MakeGroupBox(panel, "GroupBox3", " Radio Sounds ", QRect(0, 142, 151, 31));
  sounds_on_ = MakeRadioButton(sounds_group, "RadioButton1", "Enable", QRect(18, 12, 49, 17));
  sounds_off_ = MakeRadioButton(sounds_group, "RadioButton2", "Disable", QRect(88, 12, 49, 17));

  auto* bind_panel = MakePanel(panel, "Panel2", Bevel::Lowered, Bevel::Raised, clMenu, QRect(29, 176, 97, 27));
  bind_ = MakeButton(bind_panel, "Button1", "Bind", "Bind your defined keys !", true, clWindowText, QRect(4, 3, 89, 21));

  bound_mark_ = new QLabel("0", panel);
  bound_mark_->setObjectName("Label4");
  bound_mark_->setGeometry(8, 176, 6, 14);
  bound_mark_->hide();

  auto* credit = new QLabel(QString::fromLatin1(kCreditLine), panel);
  credit->setObjectName("Label3");
  credit->setFont(LayoutFont("Arial", 9));
  SetColor(*credit, QPalette::WindowText, clWindowText);
  credit->setGeometry(30, 202, 94, 12);

  // Tab order: the task monitor, the key's group, the controller button's
  // group, the toggle, the radio sounds.
  setTabOrder(task_monitor_, set_key_);
  setTabOrder(set_key_, set_button_);
  setTabOrder(set_button_, bind_);
  setTabOrder(bind_, sounds_on_);
  setTabOrder(sounds_on_, sounds_off_);

  const auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  QObject::connect(bind_, &QPushButton::clicked, this, [this, run] { run(actions_.toggle_bound); });
  QObject::connect(set_button_, &QPushButton::clicked, this, [this, run] { run(actions_.capture_button); });
  QObject::connect(set_key_, &QPushButton::clicked, this, [this, run] { run(actions_.capture_key); });
  // A radio button reports a choice when it becomes checked.
  QObject::connect(sounds_on_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked && actions_.choose_sounds) actions_.choose_sounds(true);
  });
  QObject::connect(sounds_off_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked && actions_.choose_sounds) actions_.choose_sounds(false);
  });
}

void MainWindow::AppendLine(std::string_view line) {
  task_monitor_->appendPlainText(FromUtf8(line));
  task_monitor_->moveCursor(QTextCursor::End);
  task_monitor_->ensureCursorVisible();
}

void MainWindow::ShowControllerButtonLabel(std::string_view text) { button_label_->SetCaption(FromUtf8(text)); }

void MainWindow::ShowKeyLabel(std::string_view text) { key_label_->SetCaption(FromUtf8(text)); }

void MainWindow::ShowBound(bool bound) {
  bind_->setText(bound ? "Unbind" : "Bind");
  bound_mark_->setText(bound ? "1" : "0");
}

void MainWindow::EnableCommands(bool enabled) {
  bind_->setEnabled(enabled);
  set_button_->setEnabled(enabled);
  set_key_->setEnabled(enabled);
}

void MainWindow::ShowSoundsEnabled(bool enabled) {
  const QSignalBlocker block_on(sounds_on_);
  const QSignalBlocker block_off(sounds_off_);
  (enabled ? sounds_on_ : sounds_off_)->setChecked(true);
}

void MainWindow::RestoreFromTray() {
  if (!shown_once_ || closed_) return;
  if (isHidden() || isMinimized()) showNormal();
  raise();
  activateWindow();
}

void MainWindow::setVisible(bool visible) {
  if (visible && first_show_ && isHidden()) {
    first_show_ = false;
    if (actions_.before_first_show) actions_.before_first_show();
    if (closed_) return;  // closed while the splash was up: never shown
  }
  QWidget::setVisible(visible);
  if (visible && !closed_) shown_once_ = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  closed_ = true;
  if (actions_.close) actions_.close();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Into the tray only when there is one: without a host the window keeps
  // its taskbar button, or it could not be reached again.
  if (!actions_.tray_icon_shown || !actions_.tray_icon_shown()) return;
  QTimer::singleShot(0, this, [this] {
    if (isMinimized() && !closed_) hide();
  });
}

}  // namespace pivrel::app
