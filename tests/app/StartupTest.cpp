// Start-up and shutdown of a run: the order of settings, devices and
// windows, the close sequence, the end of a run while a modal window is up,
// failures during start-up, and quit signals.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include "AppTestSupport.h"
#include "relay/AppState.h"

namespace pivrel::testing {
namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class StartupTest : public AppTest {
 protected:
  void BindButton3ToLeftCtrl() {
    pad_ = AddPad();
    StoreSettings({{"Jbutton", "03"}, {"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}, {"Sound", "false"}});
  }
  // Binds and presses button 3 until the key went down.
  void HoldBoundButton() {
    Form1().Button1->click();
    pad_->Hold({3});
    ASSERT_TRUE(WaitFor([&] { return Form1().Engine().BoundHeld(); }));
  }
  Lines JournalSince(std::size_t start) const {
    const Lines& all = devices.journal->Entries();
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end());
  }
  std::shared_ptr<platform::fake::DeviceScript> pad_;
};

TEST_F(StartupTest, SettingsAreAppliedBeforeTheDevicesStart) {
  BindButton3ToLeftCtrl();
  StoreSettings({{"Sound", "true"}});
  struct Seen {
    bool called = false;
    std::uint8_t sound_on = 0;
    std::uint8_t scan_code = 0;
    std::string joy;
    int visible_windows = -1;
  } seen;
  wrap_factory = [&seen, this](platform::InputRootFactory inner) {
    return [&seen, this, inner](std::unique_ptr<platform::InputRoot>& root) {
      seen = {true, program_->State().SoundOn, program_->State().Output.OutScanCode,
              program_->State().BoundJoyButton, VisibleTopLevelWindows()};
      return inner(root);
    };
  };
  Start();
  ASSERT_TRUE(seen.called);
  EXPECT_EQ(seen.sound_on, 1);      // the radio button's handler ran
  EXPECT_EQ(seen.scan_code, 0x1d);  // the binding was applied
  EXPECT_EQ(seen.joy, "03");
  EXPECT_EQ(seen.visible_windows, 0);
  EXPECT_EQ(Form1().Label1->text(), "Key 0x1d");
  EXPECT_EQ(Form1().Label2->text(), "Joy 03");
  // The device lines, then the platform's own lines.
  EXPECT_EQ(MemoLines(), (Lines{"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created",
                                "- DirectInput devices ready", "- Joystick data format setup",
                                "- Setting cooperative level", "- 12 joystick buttons available", "- Output: recorder"}));
  // Created, configured, nothing acquired; every window still hidden.
  for (const std::string& entry : devices.journal->Entries()) EXPECT_EQ(entry.find("Acquire"), std::string::npos);
  EXPECT_TRUE(Form1().isHidden());
  EXPECT_TRUE(program_->Form2()->isHidden());
  EXPECT_TRUE(program_->Form3()->isHidden());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(Form1().Button1->isEnabled());
}

TEST_F(StartupTest, WithoutAControllerTheBoxComesBeforeAnyWindowAndTheButtonsStayOff) {
  Start();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
  EXPECT_EQ(boxes.shown[0].text, "Joystick not found.");
  EXPECT_EQ(boxes.shown[0].visible_windows, 0);
  EXPECT_EQ(MemoLines(), (Lines{"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created",
                                "- Error: find a input device", "- Output: recorder"}));
  for (QPushButton* button : {Form1().Button1, Form1().Button2, Form1().Button3}) {
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  }
  EXPECT_TRUE(program_->State().NoJoystick);
}

TEST_F(StartupTest, ClosingSwitchesTheRelayOffThenReleasesTheDevices) {
  struct Case {
    const char* name;
    bool relay_on;
    std::function<void(app::TForm1&)> close;
  };
  const Case cases[] = {
      {"close box, relay on", true, [](app::TForm1& form) { form.close(); }},
      {"tray Exit, relay on", true, [](app::TForm1& form) { form.Exit1->trigger(); }},
      {"tray Exit, relay off", false, [](app::TForm1& form) { form.Exit1->trigger(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    devices.controllers.clear();
    output->clear();
    BindButton3ToLeftCtrl();
    Start();
    if (c.relay_on) HoldBoundButton();
    const std::size_t lines_before = MemoLines().size();
    const std::size_t journal_start = devices.journal->Entries().size();

    c.close(Form1());

    EXPECT_TRUE(Form1().Closed());
    EXPECT_TRUE(program_->Terminating());
    const Lines lines = MemoLines();
    if (c.relay_on) {
      ASSERT_EQ(lines.size(), lines_before + 1);
      EXPECT_TRUE(lines.back().ends_with("- Engine stoped..")) << lines.back();
      EXPECT_EQ(Form1().Button1->text(), "Bind");
      EXPECT_EQ(program_->State().EngineOn, 0);
      EXPECT_EQ(output->back(), "key 11 1d 2");  // no key left down
    } else {
      EXPECT_EQ(lines.size(), lines_before);  // no line
    }
    for (QTimer* timer : {Form1().Timer1, Form1().SetTimer1, Form1().SetTimer2}) EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(JournalSince(journal_start), (Lines{"pad.Unacquire", "pad.Release", "keyboard.Unacquire",
                                                  "keyboard.Release", "mouse.Unacquire", "mouse.Release"}));
    EXPECT_TRUE(pad_->released);
  }
}

TEST_F(StartupTest, ClosingAfterAStartWithoutAControllerTouchesNoDevice) {
  Start();
  const std::size_t journal_start = devices.journal->Entries().size();
  Form1().Exit1->trigger();
  EXPECT_TRUE(Form1().Closed());
  EXPECT_EQ(JournalSince(journal_start), Lines{});
}

TEST_F(StartupTest, SplashComesFirstAndTheMainWindowOnlyAfterIt) {
  AddPad();
  StartWithQuickSplash(200);
  bool main_visible_during_splash = true;
  bool splash_seen = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (program_->Form3()->isVisible()) {
      splash_seen = true;
      main_visible_during_splash = Form1().isVisible();
    }
    if (Form1().isVisible()) Form1().Exit1->trigger();
  });
  probe.start(20);
  RunWithWatchdog();
  EXPECT_TRUE(splash_seen);
  EXPECT_FALSE(main_visible_during_splash);
  EXPECT_TRUE(Form1().ShownOnce());
}

TEST_F(StartupTest, ExitWhileAModalWindowIsUpEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    int splash_ms;
    // Puts a modal window up once the main window is on the screen (nothing
    // for the splash, which the run puts up itself).
    std::function<void(app::Program&)> open;
  };
  const Case cases[] = {
      {"splash", app::kSplashMilliseconds, nullptr},
      {"prompt", 10,
       [](app::Program& p) {
         p.Form2()->SetPromptText("Please press a joystick button !");
         QTimer::singleShot(0, p.Form2(), [&p] { p.Form2()->exec(); });
       }},
      {"message box", 10,
       [](app::Program& p) {
         QTimer::singleShot(0, p.Form1(), [] { QMessageBox::critical(nullptr, "Pivrel", "Joystick not found."); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    devices.controllers.clear();
    auto pad = AddPad();
    StartWithQuickSplash(c.splash_ms);
    app::Program& program = *program_;
    bool opened = false;
    bool exited = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (c.open && !opened && program.Form1()->ShownOnce()) {
        opened = true;
        c.open(program);
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (!exited && modal != nullptr && modal->isVisible()) {
        exited = true;
        program.Form1()->Exit1->trigger();
      }
    });
    probe.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    RunWithWatchdog();
    probe.stop();
    ASSERT_TRUE(exited);
    EXPECT_LT(elapsed.elapsed(), 3000);  // not waiting for the splash's 4 s
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(program.Form2()->isVisible());
    EXPECT_FALSE(program.Form3()->isVisible());
    EXPECT_TRUE(program.Form1()->Closed());
    EXPECT_TRUE(pad->released);  // the close sequence ran
    if (!c.open) {
      EXPECT_FALSE(program.Form1()->ShownOnce());  // never put on the screen
    }
  }
}

TEST_F(StartupTest, AFailedStartShowsTheErrorAndReturnsZeroWithoutAWindow) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    const char* text;
  };
  const Case cases[] = {
      {"key code not a number", {{"Default device", "Keyboard"}, {"Keyboardkey", "zz"}}, "'zz' is not a valid integer value."},
      {"mouse button not a number", {{"Default device", "Mouse"}, {"MouseButton", "1x"}}, "'1x' is not a valid integer value."},
      {"value that is not text", {{"Sound", "a, b"}}, "Invalid data type for 'Sound'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    boxes.shown.clear();
    devices.journal->Clear();
    AddPad();
    // Written raw, as a damaged or foreign file would hold them.
    QDir().mkpath(SettingsFolder() + "/Zeq Software");
    QFile file(SettingsFolder() + "/Zeq Software/Pivrel.conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n");
    for (const auto& [name, value] : c.settings) file.write((name + "=" + value + "\n").c_str());
    file.close();
    const QByteArray stored = ReadFile(file.fileName());

    program_ = std::make_unique<app::Program>(boxes, "pivrel");
    QObject guard;
    QTimer::singleShot(20000, &guard, [this] {
      ADD_FAILURE() << "the start did not fail";
      program_->Terminate();
    });
    const int result = app::RunProject1(*program_, [this] {
      app::PlatformServices services;
      services.create_input_root = devices.Factory();
      services.sink = std::make_unique<platform::fake::RecordingEventSink>(output);
      services.sound = std::make_unique<platform::fake::RecordingSoundPlayer>(output);
      services.window_feed = feed;
      return services;
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "pivrel");
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_EQ(boxes.shown[0].visible_windows, 0);
    EXPECT_EQ(program_->Form1(), nullptr);
    EXPECT_EQ(VisibleTopLevelWindows(), 0);
    EXPECT_EQ(devices.journal->Entries(), Lines{});  // the devices were never started
    EXPECT_EQ(ReadFile(file.fileName()), stored);  // nothing written
  }
}

TEST_F(StartupTest, QuitSignalsReleaseTheHeldKeyAndEndTheRunWithoutFormClose) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TearDown();
    SetUp();
    devices.controllers.clear();
    output->clear();
    BindButton3ToLeftCtrl();
    StartWithQuickSplash();
    bool raised = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!Form1().ShownOnce() || raised) return;
      if (!Form1().Timer1->isActive()) Form1().Button1->click();
      pad_->Hold({3});
      if (Form1().Engine().BoundHeld()) {
        raised = true;
        std::raise(signal_number);
      }
    });
    probe.start(20);
    const std::size_t journal_start = devices.journal->Entries().size();
    RunWithWatchdog();  // ends through the signal
    ASSERT_TRUE(raised);
    EXPECT_EQ(output->back(), "key 11 1d 2");
    EXPECT_FALSE(Form1().Engine().BoundHeld());
    EXPECT_FALSE(Form1().Timer1->isActive());
    EXPECT_FALSE(Form1().Closed());  // no FormClose: no line, devices left to the end of the run
    EXPECT_FALSE(MemoLines().back().ends_with("- Engine stoped.."));
    for (const std::string& entry : JournalSince(journal_start)) {
      EXPECT_EQ(entry.find("Unacquire"), std::string::npos) << entry;
    }
  }
}

}  // namespace
}  // namespace pivrel::testing
