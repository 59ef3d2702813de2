// Start-up and shutdown of a run: the order of settings, devices and
// windows, the close sequence, the end of a run (tray Exit or a quit signal)
// while a modal window or a start-up box is up, a damaged settings file,
// failures during start-up, and quit signals.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "AppTestSupport.h"
#include "app/TimeText.h"
#include "core/Messages.h"
#include "platform/linux/UniqueFd.h"

namespace pivrel::testing {
namespace {

using core::SessionTimer;
using Status = core::SettingsLoad::Status;
using Stores = std::vector<std::pair<std::string, std::string>>;

constexpr SessionTimer kAllTimers[] = {SessionTimer::Relay, SessionTimer::ControllerCapture, SessionTimer::KeyCapture};

// Runs `on_start` as the devices are brought up, then brings them up.
class WatchedInput final : public core::InputDevices {
 public:
  WatchedInput(std::unique_ptr<core::InputDevices> inner, std::function<void()> on_start)
      : inner_(std::move(inner)), on_start_(std::move(on_start)) {}
  core::StartedDevices Start() override {
    on_start_();
    return inner_->Start();
  }
  std::vector<std::unique_ptr<core::Controller>> TakeArrivedControllers() override {
    return inner_->TakeArrivedControllers();
  }

 private:
  std::unique_ptr<core::InputDevices> inner_;
  std::function<void()> on_start_;
};

class StartupTest : public AppTest {
 protected:
  void BindButton3ToLeftCtrl() {
    StoreSettings({{"Jbutton", "03"}, {"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}, {"Sound", "false"}});
  }
  // Binds and presses button 3 until the key went down.
  void HoldBoundButton() {
    Control<QPushButton>("Button1").click();
    Pad().Hold({3});
    ASSERT_TRUE(WaitFor([&] { return Program().Session().RelayHeld(); }));
  }
  bool AnyTimerRunning() {
    for (SessionTimer timer : kAllTimers) {
      if (Program().Timers().Running(timer)) return true;
    }
    return false;
  }
};

TEST_F(StartupTest, SettingsAreAppliedBeforeTheDevicesStart) {
  BindButton3ToLeftCtrl();
  StoreSettings({{"Sound", "true"}});
  struct Seen {
    bool called = false;
    bool sounds_on = false;
    bool target_is_left_ctrl = false;
    std::optional<int> controller_button;
    std::string key_label;
    std::string button_label;
    bool enable_checked = false;
    Stores stores;
    int visible_windows = -1;
  } seen;
  wrap_input = [&seen, this](std::unique_ptr<core::InputDevices> inner) {
    return std::make_unique<WatchedInput>(std::move(inner), [&seen, this] {
      const core::Session& session = Program().Session();
      const auto target = session.CurrentBinding().Target();
      const auto* key = target ? std::get_if<core::KeyboardKey>(&*target) : nullptr;
      seen = {true,
              session.SoundsOn(),
              key != nullptr && key->code == 0x1d,
              session.CurrentBinding().ControllerButton(),
              Control<QLabel>("Label1").text().toStdString(),
              Control<QLabel>("Label2").text().toStdString(),
              Control<QRadioButton>("RadioButton1").isChecked(),
              Settings().stores,
              VisibleTopLevelWindows()};
    });
  };
  problems->AppendLine("- Sound: mikestart.wav not found");  // before the main window can show it
  Start();
  ASSERT_TRUE(seen.called);
  EXPECT_TRUE(seen.sounds_on);
  EXPECT_TRUE(seen.target_is_left_ctrl);  // the binding was applied
  EXPECT_EQ(seen.controller_button, 3);
  EXPECT_EQ(seen.key_label, "Key 0x1d");
  EXPECT_EQ(seen.button_label, "Joy 03");
  EXPECT_TRUE(seen.enable_checked);
  EXPECT_EQ(seen.stores, Stores{});  // "Sound" already reads "true": nothing written
  EXPECT_EQ(seen.visible_windows, 0);

  // The device lines, then the platform's own lines, then its problems.
  EXPECT_EQ(MemoLines(), (Lines{"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created",
                                "- DirectInput devices ready", "- Joystick data format setup",
                                "- Setting cooperative level", "- 12 joystick buttons available", "- Output: recorder",
                                "- Sound: mikestart.wav not found"}));
  // A problem met from now on goes straight to the task monitor.
  problems->AppendLine("- Sound: no output");
  EXPECT_EQ(MemoLines().back(), "- Sound: no output");

  // Brought up once, not read yet; every window still hidden.
  EXPECT_EQ(Devices().starts, 1);
  EXPECT_EQ(Pad().reads, 0);
  EXPECT_FALSE(AnyTimerRunning());
  EXPECT_TRUE(Main().isHidden());
  EXPECT_TRUE(Program().Prompt().isHidden());
  EXPECT_TRUE(Program().Splash().isHidden());
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(Control<QPushButton>("Button1").isEnabled());
  EXPECT_TRUE(Program().Started());
}

TEST_F(StartupTest, WithoutAControllerTheBoxComesBeforeAnyWindowAndTheButtonsStayOff) {
  Devices().controller_present = false;
  Start();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
  EXPECT_EQ(boxes.shown[0].text, "Joystick not found.");
  EXPECT_EQ(boxes.shown[0].visible_windows, 0);
  EXPECT_EQ(MemoLines(), (Lines{"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created",
                                "- Error: find a input device", "- Output: recorder"}));
  for (const char* name : {"Button1", "Button2", "Button3"}) {
    EXPECT_FALSE(Control<QPushButton>(name).isEnabled()) << name;
  }
  EXPECT_FALSE(Program().Session().ControllerPresent());
}

// News of controllers through a pipe: each byte written is one piece.
class PipeControllerWatch final : public app::ControllerWatch {
 public:
  PipeControllerWatch() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_end_.reset(fds[0]);
    write_end_.reset(fds[1]);
  }
  int Descriptor() override { return read_end_.get(); }
  bool TakeNews() override {
    char buffer[64];
    bool any = false;
    while (::read(read_end_.get(), buffer, sizeof buffer) > 0) any = true;
    ++takes;
    return any;
  }
  std::string FailureLine() override { return failure_line; }
  void Tell() { EXPECT_EQ(::write(write_end_.get(), "x", 1), 1); }

  std::string failure_line;
  int takes = 0;

 private:
  platform::gnu_linux::UniqueFd read_end_;
  platform::gnu_linux::UniqueFd write_end_;
};

TEST_F(StartupTest, AControllerAnnouncedLaterIsUsedAndEnablesTheButtons) {
  auto owned_watch = std::make_unique<PipeControllerWatch>();
  PipeControllerWatch& watch = *owned_watch;
  controller_watch = std::move(owned_watch);
  Devices().controller_present = false;
  Start();
  ASSERT_EQ(boxes.shown.size(), 1u);  // "Joystick not found.", as without the watch

  // Nothing announced: the session is not asked (the watch is never read).
  QCoreApplication::processEvents();
  EXPECT_EQ(watch.takes, 0);

  Devices().arriving = {platform::fake::ScriptedInputDevices::Pad("Wireless Controller")};
  watch.Tell();
  const std::string before = app::CurrentTimeText();
  ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>("Button1").isEnabled(); }));
  const std::string after = app::CurrentTimeText();
  const std::string last = MemoLines().back();
  EXPECT_TRUE(last == "* " + before + "- Joystick found: Wireless Controller" ||
              last == "* " + after + "- Joystick found: Wireless Controller")
      << last;
  for (const char* name : {"Button1", "Button2", "Button3"}) {
    EXPECT_TRUE(Control<QPushButton>(name).isEnabled()) << name;
  }
  EXPECT_TRUE(Program().Session().ControllerPresent());
}

TEST_F(StartupTest, AWatchThatCouldNotBeSetUpIsSaidAfterTheStartLines) {
  auto watch = std::make_unique<PipeControllerWatch>();
  watch->failure_line = "- Error: controllers plugged in later are not noticed";
  controller_watch = std::move(watch);
  Start();
  EXPECT_EQ(MemoLines().back(), "- Error: controllers plugged in later are not noticed");
}

TEST_F(StartupTest, AnIncompletePlatformIsRefused) {
  struct Case {
    const char* missing;
    std::function<void(app::ProgramPlatform&)> remove;
  };
  const Case cases[] = {
      {"input", [](app::ProgramPlatform& p) { p.input.reset(); }},
      {"output", [](app::ProgramPlatform& p) { p.output.reset(); }},
      {"sound", [](app::ProgramPlatform& p) { p.sound.reset(); }},
      {"settings", [](app::ProgramPlatform& p) { p.settings.reset(); }},
      {"microphone", [](app::ProgramPlatform& p) { p.microphone.reset(); }},
      {"problems", [](app::ProgramPlatform& p) { p.problems.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    app::ProgramPlatform platform;
    platform.input = std::make_unique<platform::fake::ScriptedInputDevices>();
    platform.output = std::make_unique<platform::fake::RecordingOutput>(output);
    platform.sound = std::make_unique<platform::fake::RecordingSound>(output);
    platform.settings = std::make_unique<platform::fake::MemorySettings>();
    platform.microphone = std::make_unique<platform::fake::RecordingMicrophone>(output);
    c.remove(platform);
    EXPECT_THROW(app::ProgramRun(boxes, "pivrel", std::move(platform)), std::invalid_argument);
  }
}

TEST_F(StartupTest, ClosingSwitchesTheRelayOffThenReleasesTheDevices) {
  struct Case {
    const char* name;
    bool relay_on;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"close box, relay on", true, [this] { Main().close(); }},
      {"tray Exit, relay on", true, [this] { ExitFromTray(); }},
      {"tray Exit, relay off", false, [this] { ExitFromTray(); }},
      {"closed by the run, relay on", true, [this] { Program().Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    BindButton3ToLeftCtrl();
    Start();
    const auto pad = Devices().controller;
    const auto keyboard_and_mouse = Devices().keyboard_and_mouse;
    if (c.relay_on) HoldBoundButton();
    const std::size_t lines_before = MemoLines().size();

    c.close();

    EXPECT_TRUE(Main().Closed());
    EXPECT_TRUE(Program().Terminating());
    const Lines lines = MemoLines();
    if (c.relay_on) {
      ASSERT_EQ(lines.size(), lines_before + 1);
      EXPECT_TRUE(lines.back().ends_with("- Engine stoped..")) << lines.back();
      EXPECT_EQ(Control<QPushButton>("Button1").text(), "Bind");
      EXPECT_EQ(*output, (Lines{"press key 1d", "release key 1d"}));  // no key left down
    } else {
      EXPECT_EQ(lines.size(), lines_before);  // no line
      EXPECT_EQ(*output, Lines{});
    }
    EXPECT_FALSE(Program().Session().Bound());
    EXPECT_FALSE(AnyTimerRunning());
    EXPECT_TRUE(pad->released);
    EXPECT_TRUE(keyboard_and_mouse->released);
    // Nothing reads a released device.
    const int reads = pad->reads;
    QTest::qWait(100);
    EXPECT_EQ(pad->reads, reads);
  }
}

TEST_F(StartupTest, ClosingAfterAStartWithoutAControllerReleasesNothing) {
  Devices().controller_present = false;
  Start();
  ExitFromTray();
  EXPECT_TRUE(Main().Closed());
  EXPECT_FALSE(KeyboardAndMouse().released);
  EXPECT_EQ(KeyboardAndMouse().reads, 0);
}

TEST_F(StartupTest, SplashComesFirstAndTheMainWindowOnlyAfterIt) {
  StartWithQuickSplash(200);
  bool main_visible_during_splash = true;
  bool splash_modal = false;
  bool splash_seen = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (Program().Splash().isVisible()) {
      splash_seen = true;
      main_visible_during_splash = Main().isVisible();
      splash_modal = QApplication::activeModalWidget() == &Program().Splash();
    }
    if (Main().isVisible()) ExitFromTray();
  });
  probe.start(20);
  RunWithWatchdog();
  EXPECT_TRUE(splash_seen);
  EXPECT_TRUE(splash_modal);
  EXPECT_FALSE(main_visible_during_splash);
  EXPECT_TRUE(Main().ShownOnce());
}

TEST_F(StartupTest, ExitWhileAModalWindowIsUpEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    int splash_ms;
    // Puts a modal window up once the main window is on the screen (nothing
    // for the splash, which the run puts up itself).
    std::function<void(app::ProgramRun&, QPushButton& set_button)> open;
    // The modal window expected; null: a message box.
    std::function<QWidget*(app::ProgramRun&)> expected;
  };
  const Case cases[] = {
      {"splash", app::kSplashMilliseconds, nullptr, [](app::ProgramRun& p) { return &p.Splash(); }},
      {"capture prompt", 10, [](app::ProgramRun&, QPushButton& set_button) { set_button.click(); },
       [](app::ProgramRun& p) { return &p.Prompt(); }},
      {"message box", 10,
       [](app::ProgramRun& p, QPushButton&) {
         QTimer::singleShot(0, &p.Main(), [] { QMessageBox::critical(nullptr, "Pivrel", "Joystick not found."); });
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    StartWithQuickSplash(c.splash_ms);
    const auto pad = Devices().controller;
    app::ProgramRun& program = Program();
    QPushButton& set_button = Control<QPushButton>("Button2");
    bool opened = false;
    QWidget* exited_over = nullptr;
    bool over_a_message_box = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (c.open && !opened && program.Main().ShownOnce()) {
        opened = true;
        c.open(program, set_button);
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (exited_over == nullptr && modal != nullptr && modal->isVisible()) {
        exited_over = modal;
        over_a_message_box = qobject_cast<QMessageBox*>(modal) != nullptr;
        ExitFromTray();
      }
    });
    probe.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    RunWithWatchdog();
    probe.stop();
    ASSERT_NE(exited_over, nullptr);
    if (c.expected) {
      EXPECT_EQ(exited_over, c.expected(program));
    } else {
      EXPECT_TRUE(over_a_message_box);  // gone by now: only compared while it was up
    }
    EXPECT_LT(elapsed.elapsed(), 3000);  // not waiting for the splash's 4 s
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(program.Prompt().isVisible());
    EXPECT_FALSE(program.Splash().isVisible());
    EXPECT_TRUE(program.Main().Closed());
    EXPECT_TRUE(pad->released);  // the close sequence ran
    if (!c.open) {
      EXPECT_FALSE(program.Main().ShownOnce());  // never put on the screen
    }
  }
}

TEST_F(StartupTest, AnEndWhileAStartUpBoxIsUpEndsTheStart) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string box;
    int device_starts;
    Stores stores;  // what was stored by the end
  };
  const Case cases[] = {
      {"unsupported key",
       [this] { StoreSettings({{"Default device", "Keyboard"}, {"Keyboardkey", "0x54"}}); },
       "This key isn\u00B4t supported yet !", 0, {}},
      {"unsupported mouse button",
       [this] { StoreSettings({{"Default device", "Mouse"}, {"MouseButton", "7"}}); },
       "This Key isn\u00B4t supported yet !", 0, {}},
      {"damaged settings file", [this] { Settings().load_status = Status::Damaged; },
       core::DamagedSettingsText("/memory/Pivrel.conf"), 0, {}},
      {"no controller", [this] { Devices().controller_present = false; }, "Joystick not found.", 1,
       {{"Sound", "false"}}},
  };
  // How the run is ended while the box is up.
  struct End {
    const char* name;
    std::function<void()> end;
    bool closes;  // runs the close sequence
  };
  const End ends[] = {
      {"tray Exit", [this] { ExitFromTray(); }, true},
      {"SIGTERM",
       [this] {
         std::raise(SIGTERM);
         // The box's own loop delivers it.
         EXPECT_TRUE(WaitFor([&] { return Program().Terminating(); }));
       },
       false},
  };
  for (const End& e : ends) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ", " + c.name);
      Reset();
      c.prepare();
      boxes.on_show = e.end;
      CreateRun();
      EXPECT_FALSE(Program().Start());

      ASSERT_EQ(boxes.shown.size(), 1u);  // no box after it
      EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
      EXPECT_EQ(boxes.shown[0].text, c.box);
      EXPECT_EQ(Settings().stores, c.stores);  // nothing written after the box
      EXPECT_EQ(Devices().starts, c.device_starts);
      EXPECT_FALSE(Program().Started());
      EXPECT_TRUE(Program().Terminating());
      EXPECT_EQ(Main().Closed(), e.closes);
      EXPECT_FALSE(Main().ShownOnce());
      EXPECT_EQ(VisibleTopLevelWindows(), 0);
      EXPECT_FALSE(AnyTimerRunning());
      // Its lines stop where the box came: no line about the missing controller.
      const Lines lines = MemoLines();
      EXPECT_EQ(std::find(lines.begin(), lines.end(), "- Error: find a input device"), lines.end());
      EXPECT_EQ(std::find(lines.begin(), lines.end(), "- Output: recorder"), lines.end());
    }
  }
}

TEST_F(StartupTest, ADamagedSettingsFileIsLeftAloneAndTheRunUsesTheDefaults) {
  StoreSettings({{"Jbutton", "03"}, {"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}, {"Sound", "true"}});
  Settings().load_status = Status::Damaged;
  Settings().location = "/home/a/.config/Zeq Software/Pivrel.conf";
  Start();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
  EXPECT_NE(boxes.shown[0].text.find("/home/a/.config/Zeq Software/Pivrel.conf"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].visible_windows, 0);

  // The defaults: nothing bound, no sounds.
  EXPECT_EQ(Control<QLabel>("Label1").text(), "");
  EXPECT_EQ(Control<QLabel>("Label2").text(), "");
  EXPECT_TRUE(Control<QRadioButton>("RadioButton2").isChecked());
  EXPECT_FALSE(Program().Session().SoundsOn());
  EXPECT_FALSE(Program().Session().CurrentBinding().ControllerButton().has_value());
  EXPECT_TRUE(Control<QPushButton>("Button1").isEnabled());

  // Nothing is written, neither at the start nor by what the user changes.
  Control<QRadioButton>("RadioButton1").setChecked(true);
  EXPECT_TRUE(Program().Session().SoundsOn());
  Control<QPushButton>("Button2").click();
  ASSERT_TRUE(WaitFor([&] { return Program().Prompt().isVisible(); }));
  Pad().Hold({5});
  ASSERT_TRUE(WaitFor([&] { return !Program().Prompt().isVisible(); }));
  EXPECT_EQ(Control<QLabel>("Label2").text(), "Joy 05");
  EXPECT_EQ(Settings().stores, Stores{});
  EXPECT_EQ(Settings().values.at("Sound"), "true");  // as it was
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// A settings problem is shown once, as the application's error display
// shows an error, and the run goes on: devices, main window and all.
TEST_F(StartupTest, ASettingsProblemIsShownOnceAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* text;
  };
  const Case cases[] = {
      {"key code not a number",
       [this] { StoreSettings({{"Default device", "Keyboard"}, {"Keyboardkey", "zz"}}); },
       "'zz' is not a valid integer value."},
      {"value that is not text", [this] { Settings().not_text = {"Sound"}; }, "Invalid data type for 'Sound'"},
      {"unreadable settings",
       [this] {
         Settings().load_status = Status::Unreadable;
         Settings().load_failed_value = "Jbutton";
       },
       "Failed to get data for 'Jbutton'"},
      {"\"Sound\" refused", [this] { Settings().refused = {"Sound"}; }, "Failed to set data for 'Sound'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.prepare();
    CreateRun();
    EXPECT_TRUE(Program().Start());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "pivrel");
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_EQ(boxes.shown[0].visible_windows, 0);  // before any window
    EXPECT_TRUE(Program().Started());
    EXPECT_EQ(Devices().starts, 1);
    EXPECT_EQ(Control<QLabel>("Label1").text(), "");  // the key left unbound
    EXPECT_TRUE(Control<QPushButton>("Button1").isEnabled());
  }
}

// What does end a start is an error escaping it: shown with no window of
// the program left up, and the exit status says so.
TEST_F(StartupTest, AnErrorEscapingTheStartEndsTheRunWithStatusOne) {
  wrap_input = [](std::unique_ptr<core::InputDevices> inner) {
    return std::make_unique<WatchedInput>(std::move(inner), [] { throw std::runtime_error("the devices are gone"); });
  };
  CreateRun();
  QObject guard;
  QTimer::singleShot(20000, &guard, [this] {
    ADD_FAILURE() << "the start did not fail";
    Program().Terminate();
  });
  EXPECT_EQ(Program().Exec(), 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "pivrel");
  EXPECT_EQ(boxes.shown[0].text, "the devices are gone.");
  EXPECT_EQ(boxes.shown[0].visible_windows, 0);
  EXPECT_FALSE(Program().Started());
  EXPECT_FALSE(Main().ShownOnce());
  EXPECT_EQ(VisibleTopLevelWindows(), 0);
}

TEST_F(StartupTest, QuitSignalsReleaseTheHeldKeyAndEndTheRunWithoutTheCloseSequence) {
  struct Case {
    int signal_number;
    int count;  // a burst: the later ones come while the run ends
  };
  for (const Case c : {Case{SIGTERM, 1}, Case{SIGINT, 1}, Case{SIGHUP, 1}, Case{SIGHUP, 20}}) {
    SCOPED_TRACE(std::to_string(c.signal_number) + " x" + std::to_string(c.count));
    Reset();
    BindButton3ToLeftCtrl();
    StartWithQuickSplash();
    const auto pad = Devices().controller;
    QPushButton& bind = Control<QPushButton>("Button1");
    bool raised = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!Main().ShownOnce() || raised) return;
      if (!Program().Session().Bound()) bind.click();
      pad->Hold({3});
      if (Program().Session().RelayHeld()) {
        raised = true;
        for (int i = 0; i < c.count; ++i) std::raise(c.signal_number);
      }
    });
    probe.start(20);
    RunWithWatchdog();  // ends through the signal
    probe.stop();
    ASSERT_TRUE(raised);
    EXPECT_EQ(*output, (Lines{"press key 1d", "release key 1d"}));
    EXPECT_FALSE(Program().Session().RelayHeld());
    EXPECT_FALSE(Program().Timers().Running(SessionTimer::Relay));
    EXPECT_FALSE(Main().Closed());  // no close sequence: no line, the devices kept to the end of the run
    EXPECT_FALSE(MemoLines().back().ends_with("- Engine stoped..")) << MemoLines().back();
    EXPECT_FALSE(pad->released);
    // More of the burst while the run is taken down: still alive, nothing more sent.
    if (c.count > 1) std::raise(c.signal_number);
    run_.reset();
    EXPECT_TRUE(pad->released);  // the end of the run lets go of them
    if (c.count > 1) std::raise(c.signal_number);
    EXPECT_EQ(output->size(), 2u);
  }
}

}  // namespace
}  // namespace pivrel::testing
