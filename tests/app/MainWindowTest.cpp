// The main window at work: the "Bind"/"Unbind" toggle and the relay timer,
// the radio-sounds switch, the task monitor, the tray icon and its menu.
#include <QAction>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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

using core::SessionTimer;

class MainWindowTest : public AppTest {
 protected:
  // The controller's button 3 bound to a key or mouse button.
  void BindButton3To(const std::string& device, const std::string& code, bool sounds) {
    StoreSettings({{"Jbutton", "03"},
                   {"Default device", device},
                   {device == "Mouse" ? "MouseButton" : "Keyboardkey", code},
                   {"Sound", sounds ? "true" : "false"}});
  }
  bool OutputHas(const std::string& entry) const {
    return std::find(output->begin(), output->end(), entry) != output->end();
  }
};

// Counts the showings of a window.
class ShowCounter final : public QObject {
 public:
  explicit ShowCounter(QWidget& window) { window.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shown;
    return false;
  }
  int shown = 0;
};

TEST_F(MainWindowTest, BindAndUnbindToggleTheRelay) {
  Start();
  // One click of the toggle and what it leaves behind.
  struct Step {
    const char* caption;
    bool bound;
    const char* label4;
    const char* line_end;
  };
  const Step steps[] = {
      {"Unbind", true, "1", "- Starting engine.."},
      {"Bind", false, "0", "- Engine stoped.."},
      {"Unbind", true, "1", "- Starting engine.."},
  };
  QPushButton& toggle = Control<QPushButton>("Button1");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.caption);
    const std::string before = app::CurrentTimeText();
    toggle.click();
    const std::string after = app::CurrentTimeText();
    EXPECT_EQ(toggle.text().toStdString(), step.caption);
    EXPECT_EQ(Program().Session().Bound(), step.bound);
    EXPECT_EQ(Control<QLabel>("Label4").text().toStdString(), step.label4);
    EXPECT_EQ(Program().Timers().Running(SessionTimer::Relay), step.bound);
    EXPECT_EQ(Program().Timers().Interval(SessionTimer::Relay), 33);
    // "* " + the time in the user's format + the message, no blank between.
    const std::string line = MemoLines().back();
    EXPECT_TRUE(line == "* " + before + step.line_end || line == "* " + after + step.line_end) << line;
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\* \d\d:\d\d:\d\d- .*)"))) << line;
  }
  // The toggle leaves the capture timers alone.
  EXPECT_FALSE(Program().Timers().Running(SessionTimer::ControllerCapture));
  EXPECT_FALSE(Program().Timers().Running(SessionTimer::KeyCapture));
}

TEST_F(MainWindowTest, TheRelayTimerPressesAndReleasesTheBoundKeyOrMouseButton) {
  struct Case {
    const char* device;
    const char* code;
    Lines emitted;  // press, then release
  };
  const Case cases[] = {
      {"Keyboard", "0x1d", {"press key 1d", "release key 1d"}},  // left Ctrl
      {"Mouse", "1", {"press mouse 1", "release mouse 1"}},      // right button
      {"Mouse", "4", {"press mouse 4", "release mouse 4"}},      // second extra button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.code);
    Reset();
    BindButton3To(c.device, c.code, false);
    Start();
    Control<QPushButton>("Button1").click();
    Pad().Hold({3});
    ASSERT_TRUE(WaitFor([&] { return OutputHas(c.emitted[0]); }));
    const int reads = Pad().reads;
    QTest::qWait(100);  // held: later ticks send nothing more
    EXPECT_GT(Pad().reads, reads);
    EXPECT_EQ(*output, Lines{c.emitted[0]});
    Pad().Hold({});
    ASSERT_TRUE(WaitFor([&] { return OutputHas(c.emitted[1]); }));
    EXPECT_EQ(*output, c.emitted);
  }
}

TEST_F(MainWindowTest, UnbindWhileHeldReleasesAtOnce) {
  BindButton3To("Keyboard", "0x1d", true);
  Start();
  QPushButton& toggle = Control<QPushButton>("Button1");
  toggle.click();
  Pad().Hold({3});
  ASSERT_TRUE(WaitFor([&] { return OutputHas("press key 1d"); }));
  toggle.click();  // "Unbind", button still held
  EXPECT_EQ(*output, (Lines{"sound mikestart.wav", "press key 1d", "sound mikestop.wav", "release key 1d"}));
  EXPECT_FALSE(Program().Session().RelayHeld());
  // Nothing more while unbound, although the button stays down.
  QTest::qWait(150);
  EXPECT_EQ(output->size(), 4u);
}

TEST_F(MainWindowTest, RadioButtonsChooseOnlyWhenTheyBecomeChecked) {
  StoreSettings({{"Sound", "true"}});
  StartWithQuickSplash();
  QRadioButton& enable = Control<QRadioButton>("RadioButton1");
  QRadioButton& disable = Control<QRadioButton>("RadioButton2");
  // Checked by the load, which had nothing to write back.
  EXPECT_TRUE(enable.isChecked());
  EXPECT_FALSE(disable.isChecked());
  EXPECT_TRUE(Program().Session().SoundsOn());
  using Stores = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Settings().stores, Stores{});
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));

  struct Click {
    const char* name;
    QRadioButton* button;
    bool sounds_on;
    const char* stored;  // nothing: no store
  };
  const Click clicks[] = {
      {"Disable", &disable, false, "false"},
      {"Disable again: nothing", &disable, false, nullptr},
      {"Enable", &enable, true, "true"},
      {"Enable again: nothing", &enable, true, nullptr},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.name);
    const std::size_t stores_before = Settings().stores.size();
    QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(6, c.button->height() / 2));
    EXPECT_TRUE(c.button->isChecked());
    EXPECT_EQ(Program().Session().SoundsOn(), c.sounds_on);
    if (c.stored != nullptr) {
      ASSERT_EQ(Settings().stores.size(), stores_before + 1);
      EXPECT_EQ(Settings().stores.back(), (std::pair<std::string, std::string>{"Sound", c.stored}));
    } else {
      EXPECT_EQ(Settings().stores.size(), stores_before);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, LoadChecksDisableForAnyOtherSoundText) {
  for (const char* text : {"TRUE", "1", ""}) {
    SCOPED_TRACE(text);
    Reset();
    if (*text != '\0') StoreSettings({{"Sound", text}});
    Start();
    EXPECT_TRUE(Control<QRadioButton>("RadioButton2").isChecked());
    EXPECT_FALSE(Control<QRadioButton>("RadioButton1").isChecked());
    EXPECT_FALSE(Program().Session().SoundsOn());
    EXPECT_EQ(StoredSetting("Sound"), "false");
  }
}

TEST_F(MainWindowTest, AFailedStoreIsShownAndTheProgramGoesOn) {
  Start();
  Settings().refused = {"Sound"};
  Control<QRadioButton>("RadioButton1").setChecked(true);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "pivrel");
  EXPECT_EQ(boxes.shown[0].text, "Failed to set data for 'Sound'");  // "'" sorts before "."
  EXPECT_TRUE(Program().Session().SoundsOn());  // the switch works for the rest of the run
  // And the program goes on.
  QPushButton& toggle = Control<QPushButton>("Button1");
  toggle.click();
  EXPECT_EQ(toggle.text(), "Unbind");
  EXPECT_FALSE(Main().Closed());
}

TEST_F(MainWindowTest, TaskMonitorKeepsTheNewestTenThousandLinesInView) {
  StartWithQuickSplash();
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  QPlainTextEdit& memo = Control<QPlainTextEdit>("Memo1");
  memo.clear();
  constexpr int kAppended = 10005;
  for (int i = 0; i < kAppended; ++i) Main().AppendLine("line " + std::to_string(i));
  QApplication::processEvents();

  const Lines lines = MemoLines();
  ASSERT_EQ(lines.size(), 10000u);
  EXPECT_EQ(lines.front(), "line 5");  // the five oldest are gone
  EXPECT_EQ(lines.back(), "line 10004");
  QScrollBar* bar = memo.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());  // the newest line is in view
  EXPECT_TRUE(memo.textCursor().atEnd());
}

TEST_F(MainWindowTest, LongLinesWrapAndStayOneEntry) {
  StartWithQuickSplash();
  const std::string long_line(200, 'w');
  Main().AppendLine(long_line);
  EXPECT_EQ(MemoLines().back(), long_line);
  const QTextBlock last = Control<QPlainTextEdit>("Memo1").document()->lastBlock();
  Main().show();  // wrapping is laid out for the visible width
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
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
  StartWithQuickSplash();
  QSystemTrayIcon& icon = Program().Tray().Icon();
  // Before the window was ever shown nothing restores it.
  emit icon.activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(Main().isHidden());
  const ShowCounter splash(Program().Splash());
  Main().show();
  ASSERT_EQ(splash.shown, 1);
  for (const Case& c : cases) {
    if (c.status_notifier_host) continue;
    SCOPED_TRACE(c.reason);
    Main().hide();  // minimised into the tray
    emit icon.activated(c.reason);
    EXPECT_EQ(Main().isVisible(), c.restores);
    if (c.restores) {
      EXPECT_FALSE(Main().isMinimized());
    }
  }
  EXPECT_EQ(splash.shown, 1);  // restoring never shows the splash again
}

TEST_F(MainWindowTest, MinimisingWithoutATrayHostKeepsTheWindow) {
  StartWithQuickSplash();
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_FALSE(Program().Tray().Shown());
  Main().showMinimized();
  QTest::qWait(50);
  EXPECT_TRUE(Main().isMinimized());
  EXPECT_FALSE(Main().isHidden());  // its taskbar button stays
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
  Start();
  for (QAction* action : Program().Tray().Menu().actions()) {
    if (action->objectName() == u"Visitus1" || action->objectName() == u"Info1") action->trigger();
  }
  for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  EXPECT_EQ(recorder.opened, (Lines{"https://pivrel.example.org", "mailto:bugs@pivrel.example.org"}));
  EXPECT_STREQ(app::kWebAddress, "pivrel.example.org");  // kept as a host name alone
  EXPECT_FALSE(Main().Closed());
}

}  // namespace
}  // namespace pivrel::testing

#include "MainWindowTest.moc"
