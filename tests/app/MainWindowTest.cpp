// The main window at work: the "Bind"/"Unbind" toggle and the relay on
// Timer1, the radio-sounds switch, the task monitor, the tray icon and menu.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

#include <gtest/gtest.h>

#include <regex>

#include "AppTestSupport.h"
#include "app/TimeText.h"

namespace pivrel::testing {
namespace {

class MainWindowTest : public AppTest {
 protected:
  // The pad's button 3 bound to a key or mouse button.
  void BindButton3To(const std::string& device, const std::string& code, bool sounds) {
    pad_ = AddPad();
    StoreSettings({{"Jbutton", "03"},
                   {"Default device", device},
                   {device == "Mouse" ? "MouseButton" : "Keyboardkey", code},
                   {"Sound", sounds ? "true" : "false"}});
  }
  bool OutputHas(const std::string& entry) const {
    return std::find(output->begin(), output->end(), entry) != output->end();
  }
  std::shared_ptr<platform::fake::DeviceScript> pad_;
};

// One click of the toggle and what it leaves behind.
struct ToggleStep {
  const char* caption;
  int engine_on;
  const char* label4;
  bool timer_on;
  const char* line_end;
};

TEST_F(MainWindowTest, BindAndUnbindToggleTheRelay) {
  AddPad();
  Start();
  app::TForm1& form = Form1();
  const ToggleStep steps[] = {
      {"Unbind", 1, "1", true, "- Starting engine.."},
      {"Bind", 0, "0", false, "- Engine stoped.."},
      {"Unbind", 1, "1", true, "- Starting engine.."},
  };
  for (const ToggleStep& step : steps) {
    SCOPED_TRACE(step.caption);
    const std::string before = app::CurrentTimeText();
    form.Button1->click();
    const std::string after = app::CurrentTimeText();
    EXPECT_EQ(form.Button1->text().toStdString(), step.caption);
    EXPECT_EQ(program_->State().EngineOn, step.engine_on);
    EXPECT_EQ(form.Label4->text().toStdString(), step.label4);
    EXPECT_EQ(form.Timer1->isActive(), step.timer_on);
    EXPECT_EQ(form.Timer1->interval(), 33);
    // "* " + the time in the user's format + the message, no blank between.
    const std::string line = MemoLines().back();
    EXPECT_TRUE(line == "* " + before + step.line_end || line == "* " + after + step.line_end) << line;
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\* \d\d:\d\d:\d\d- .*)"))) << line;
  }
  // The toggle leaves the capture timers alone.
  EXPECT_FALSE(form.SetTimer1->isActive());
  EXPECT_FALSE(form.SetTimer2->isActive());
}

TEST_F(MainWindowTest, RelayRunsOnTimer1) {
  struct Binding {
    const char* device;
    const char* code;
    Lines emitted;  // press, then release
  };
  const Binding bindings[] = {
      {"Keyboard", "0x1d", {"key 11 1d 0", "key 11 1d 2"}},  // left Ctrl
      {"Mouse", "1", {"mouse 8 0", "mouse 10 0"}},            // right button
      {"Mouse", "4", {"mouse 80 2", "mouse 100 2"}},          // second extra button
  };
  for (const Binding& b : bindings) {
    SCOPED_TRACE(std::string(b.device) + " " + b.code);
    TearDown();
    SetUp();
    devices.controllers.clear();
    output->clear();
    BindButton3To(b.device, b.code, false);
    Start();
    Form1().Button1->click();
    pad_->Hold({3});
    ASSERT_TRUE(WaitFor([&] { return OutputHas(b.emitted[0]); }));
    QTest::qWait(100);  // held: later ticks emit nothing more
    EXPECT_EQ(*output, Lines{b.emitted[0]});
    pad_->Hold({});
    ASSERT_TRUE(WaitFor([&] { return OutputHas(b.emitted[1]); }));
    EXPECT_EQ(*output, b.emitted);
  }
}

TEST_F(MainWindowTest, UnbindWhileHeldReleasesAtOnce) {
  BindButton3To("Keyboard", "0x1d", true);
  Start();
  Form1().Button1->click();
  pad_->Hold({3});
  ASSERT_TRUE(WaitFor([&] { return OutputHas("key 11 1d 0"); }));
  Form1().Button1->click();  // "Unbind", button still held
  EXPECT_EQ(*output, (Lines{"sound mikestart.wav", "key 11 1d 0", "sound mikestop.wav", "key 11 1d 2"}));
  EXPECT_FALSE(Form1().Engine().BoundHeld());
  // Nothing more while unbound, although the button stays down.
  QTest::qWait(150);
  EXPECT_EQ(output->size(), 4u);
}

TEST_F(MainWindowTest, RadioButtonsRunTheirHandlersOnlyWhenTheyBecomeChecked) {
  StoreSettings({{"Sound", "true"}});
  AddPad();
  StartWithQuickSplash();
  app::TForm1& form = Form1();
  // Checked by the load: its handler ran and wrote "Sound" back.
  EXPECT_TRUE(form.RadioButton1->isChecked());
  EXPECT_FALSE(form.RadioButton2->isChecked());
  EXPECT_EQ(program_->State().SoundOn, 1);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  struct Click {
    const char* name;
    QRadioButton* button;
    const char* stored_before;  // planted behind the program's back
    int sound_on;
    const char* stored_after;
  };
  const Click clicks[] = {
      {"Disable", form.RadioButton2, "true", 0, "false"},
      {"Disable again: nothing", form.RadioButton2, "planted", 0, "planted"},
      {"Enable", form.RadioButton1, "false", 1, "true"},
      {"Enable again: nothing", form.RadioButton1, "planted", 1, "planted"},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    StoreSettings({{"Sound", c.stored_before}});
    QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(6, c.button->height() / 2));
    EXPECT_TRUE(c.button->isChecked());
    EXPECT_EQ(program_->State().SoundOn, c.sound_on);
    EXPECT_EQ(StoredSetting("Sound"), c.stored_after);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, LoadChecksDisableForAnyOtherSoundText) {
  for (const char* text : {"TRUE", "1", ""}) {
    SCOPED_TRACE(text);
    TearDown();
    SetUp();
    if (*text != '\0') StoreSettings({{"Sound", text}});
    Start();
    EXPECT_TRUE(Form1().RadioButton2->isChecked());
    EXPECT_FALSE(Form1().RadioButton1->isChecked());
    EXPECT_EQ(program_->State().SoundOn, 0);
    EXPECT_EQ(StoredSetting("Sound"), "false");
  }
}

TEST_F(MainWindowTest, AFailingHandlerIsShownAndTheProgramGoesOn) {
  AddPad();
  Start();
  // The settings folder becomes unusable: a file stands where it was.
  const QString folder = SettingsFolder() + "/Zeq Software";
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  Form1().RadioButton1->setChecked(true);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "pivrel");
  EXPECT_EQ(boxes.shown[0].text, "Failed to set data for 'Sound'");  // "'" sorts before "."
  EXPECT_EQ(program_->State().SoundOn, 1);  // the switch works for the rest of the run
  // And the program goes on.
  Form1().Button1->click();
  EXPECT_EQ(Form1().Button1->text(), "Unbind");
  EXPECT_FALSE(Form1().Closed());
}

TEST_F(MainWindowTest, TaskMonitorKeepsTheNewestTenThousandLinesInView) {
  AddPad();
  StartWithQuickSplash();
  app::TForm1& form = Form1();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Memo1->clear();
  constexpr int kAppended = 10005;
  for (int i = 0; i < kAppended; ++i) form.AppendLogLine("line " + std::to_string(i));
  QApplication::processEvents();

  const Lines lines = MemoLines();
  ASSERT_EQ(lines.size(), 10000u);
  EXPECT_EQ(lines.front(), "line 5");  // the five oldest are gone
  EXPECT_EQ(lines.back(), "line 10004");
  QScrollBar* bar = form.Memo1->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());  // the newest line is in view
  EXPECT_TRUE(form.Memo1->textCursor().atEnd());
}

TEST_F(MainWindowTest, LongLinesWrapAndStayOneEntry) {
  AddPad();
  Start();
  const std::string long_line(200, 'w');
  Form1().AppendLogLine(long_line);
  EXPECT_EQ(MemoLines().back(), long_line);
  const QTextBlock last = Form1().Memo1->document()->lastBlock();
  Form1().show();  // wrapping is laid out for the visible width
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form1()));
  EXPECT_GT(last.layout()->lineCount(), 1);
}

TEST_F(MainWindowTest, TrayActivationRestoresOnlyOnDoubleClickOrAHostsSingleActivation) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    bool status_notifier_host;
    bool restores;
  };
  const Case cases[] = {
      {QSystemTrayIcon::DoubleClick, false, true}, {QSystemTrayIcon::DoubleClick, true, true},
      {QSystemTrayIcon::Trigger, false, false},    {QSystemTrayIcon::Trigger, true, true},
      {QSystemTrayIcon::Context, false, false},    {QSystemTrayIcon::MiddleClick, false, false},
      {QSystemTrayIcon::Unknown, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::RestoresWindow(c.reason, c.status_notifier_host), c.restores)
        << "reason " << c.reason << " host " << c.status_notifier_host;
  }

  // Clicks on an embedded icon: the menu on the right button's release, a
  // restore on a double click of any of the three buttons.
  using app::TrayMouseAction;
  struct Click {
    QEvent::Type type;
    Qt::MouseButton button;
    TrayMouseAction action;
  };
  const Click clicks[] = {
      {QEvent::MouseButtonPress, Qt::RightButton, TrayMouseAction::Swallow},
      {QEvent::MouseButtonRelease, Qt::RightButton, TrayMouseAction::OpenMenu},
      {QEvent::MouseButtonPress, Qt::LeftButton, TrayMouseAction::PassOn},
      {QEvent::MouseButtonRelease, Qt::LeftButton, TrayMouseAction::PassOn},
      {QEvent::MouseButtonPress, Qt::MiddleButton, TrayMouseAction::PassOn},
      {QEvent::MouseButtonDblClick, Qt::LeftButton, TrayMouseAction::Restore},
      {QEvent::MouseButtonDblClick, Qt::RightButton, TrayMouseAction::Restore},
      {QEvent::MouseButtonDblClick, Qt::MiddleButton, TrayMouseAction::Restore},
      {QEvent::MouseButtonDblClick, Qt::BackButton, TrayMouseAction::PassOn},
      {QEvent::MouseMove, Qt::NoButton, TrayMouseAction::PassOn},
  };
  for (const Click& c : clicks) {
    EXPECT_EQ(app::TrayMouseActionFor(c.type, c.button), c.action) << "event " << c.type << " button " << c.button;
  }

  // Through the icon itself (no StatusNotifier host here).
  AddPad();
  StartWithQuickSplash();
  app::TForm1& form = Form1();
  int splash_showings = 0;
  QObject::connect(program_->Form3()->Timer1, &QTimer::timeout, [&] { ++splash_showings; });
  form.show();
  ASSERT_EQ(splash_showings, 1);
  for (const Case& c : cases) {
    if (c.status_notifier_host) continue;
    SCOPED_TRACE(c.reason);
    form.hide();  // minimised into the tray
    emit form.TrayIcon1->activated(c.reason);
    EXPECT_EQ(form.isVisible(), c.restores);
    if (c.restores) {
      EXPECT_FALSE(form.isMinimized());
    }
  }
  EXPECT_EQ(splash_showings, 1);  // restoring never shows the splash again
}

TEST_F(MainWindowTest, MinimisingWithoutATrayHostKeepsTheWindow) {
  AddPad();
  StartWithQuickSplash();
  app::TForm1& form = Form1();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  form.showMinimized();
  QTest::qWait(50);
  EXPECT_TRUE(form.isMinimized());
  EXPECT_FALSE(form.isHidden());  // its taskbar button stays
}

// Records the addresses the desktop is asked to open.
class UrlRecorder final : public QObject {
  Q_OBJECT
 public:
  Lines opened;
 public slots:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

TEST_F(MainWindowTest, MenuItemsOpenTheMakersAddresses) {
  UrlRecorder recorder;
  for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  AddPad();
  Start();
  Form1().Visitus1->trigger();
  Form1().Info1->trigger();
  for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  EXPECT_EQ(recorder.opened, (Lines{"https://pivrel.example.org", "mailto:bugs@pivrel.example.org"}));
  EXPECT_STREQ(app::kWebAddress, "pivrel.example.org");  // kept as a host name alone
  EXPECT_FALSE(Form1().Closed());
}

}  // namespace
}  // namespace pivrel::testing

#include "MainWindowTest.moc"
