// "Set Button" and "Set Key" in the real windows: the capture timers tick,
// the first tick puts the prompt up modally (without a loop of its own, so
// every timer keeps ticking), a later one binds, Esc cancels, a failed store
// is shown once and ends the capture, and closing the program while the
// prompt is up touches no released device.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Capture.h"

namespace pivrel::testing {
namespace {

using core::SessionTimer;

class CaptureWindowTest : public AppTest {
 protected:
  // Runs the started program; `step` is called every 20 ms once the main
  // window is up until it returns true, then the program is closed through
  // the tray's "Exit".
  void RunUntil(const std::function<bool()>& step) {
    bool done = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (done || !Main().ShownOnce()) return;
      if (step()) {
        done = true;
        ExitFromTray();
      }
    });
    probe.start(20);
    RunWithWatchdog();
    EXPECT_TRUE(done);
    // No error reached a box on the way.
    for (const auto& b : boxes.shown) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
  }
  bool Running(SessionTimer timer) { return Program().Timers().Running(timer); }
  bool PromptUp() { return Program().Prompt().isVisible(); }
  // The prompt's text control; safe inside an event handler.
  std::string PromptText() {
    const auto* text = Program().Prompt().findChild<QLabel*>("StaticText1");
    return text != nullptr ? text->text().toStdString() : "<no StaticText1>";
  }
};

TEST_F(CaptureWindowTest, SetButtonBindsTheHeldButtonAndResumesTheRelay) {
  StartWithQuickSplash();
  QPushButton& bind = Control<QPushButton>("Button1");
  QPushButton& set_button = Control<QPushButton>("Button2");
  int phase = 0;
  bool relay_paused_during_capture = false;
  bool prompt_modal = false;
  int reads_while_up = 0;
  RunUntil([&] {
    switch (phase) {
      case 0:
        bind.click();
        set_button.click();
        relay_paused_during_capture = !Running(SessionTimer::Relay) && Running(SessionTimer::ControllerCapture);
        ++phase;
        return false;
      case 1:  // the first tick puts the prompt up
        if (!PromptUp()) return false;
        EXPECT_EQ(PromptText(), "Please press a joystick button !");
        prompt_modal = QApplication::activeModalWidget() == &Program().Prompt();
        reads_while_up = Pad().reads;
        ++phase;
        return false;
      case 2:  // later ticks keep reading while it is up
        if (Pad().reads < reads_while_up + 3) return false;
        EXPECT_TRUE(PromptUp());
        Pad().Hold({7, 3});
        ++phase;
        return false;
      default: return !PromptUp() && !Running(SessionTimer::ControllerCapture) && Running(SessionTimer::Relay);
    }
  });
  EXPECT_TRUE(relay_paused_during_capture);
  EXPECT_TRUE(prompt_modal);
  EXPECT_EQ(Control<QLabel>("Label2").text().toStdString(), "Joy 03");  // the lowest held button
  EXPECT_EQ(StoredSetting("Jbutton"), "03");
  // The relay ran again after the capture: "Exit" switched it off.
  EXPECT_TRUE(MemoLines().back().ends_with("- Engine stoped..")) << MemoLines().back();
}

TEST_F(CaptureWindowTest, SetKeyBindsTheHeldKeyOrMouseButton) {
  using Values = std::map<std::string, std::string, std::less<>>;
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    const char* label1;
    Values stored;  // "Sound" aside
  };
  const Case cases[] = {
      {"key", {0x2a, 0x1d}, {}, "Key 0x1d", {{"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}}},
      {"mouse button", {}, {1}, "Mouse 01", {{"Default device", "Mouse"}, {"MouseButton", "1"}}},
      {"key and mouse button: the mouse button comes last",
       {0x1d},
       {2},
       "Mouse 02",
       {{"Default device", "Mouse"}, {"Keyboardkey", "0x1d"}, {"MouseButton", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    StartWithQuickSplash();
    QPushButton& set_key = Control<QPushButton>("Button3");
    int phase = 0;
    bool prompt_modal = false;
    RunUntil([&] {
      if (phase == 0) {
        set_key.click();
        ++phase;
        return false;
      }
      if (phase == 1) {
        if (!PromptUp()) return false;
        EXPECT_EQ(PromptText(), "         Please press a key !");
        prompt_modal = QApplication::activeModalWidget() == &Program().Prompt();
        KeyboardAndMouse().HoldKeys(c.keys);
        KeyboardAndMouse().HoldMouseButtons(c.mouse_buttons);
        ++phase;
        return false;
      }
      return !PromptUp() && !Running(SessionTimer::KeyCapture);
    });
    EXPECT_TRUE(prompt_modal);
    EXPECT_EQ(Control<QLabel>("Label1").text().toStdString(), c.label1);
    Values expected = c.stored;
    expected["Sound"] = "false";
    EXPECT_EQ(Settings().values, expected);
  }
}

TEST_F(CaptureWindowTest, TheRelayKeepsRunningWhileTheKeyPromptIsUp) {
  StoreSettings({{"Jbutton", "03"}, {"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}});
  Start();
  Control<QPushButton>("Button1").click();
  Control<QPushButton>("Button3").click();
  EXPECT_TRUE(Running(SessionTimer::Relay));
  EXPECT_TRUE(Running(SessionTimer::KeyCapture));
  ASSERT_TRUE(WaitFor([&] { return PromptUp(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), &Program().Prompt());
  // Both timers tick behind the modal prompt.
  const int key_reads = KeyboardAndMouse().reads;
  Pad().Hold({3});
  ASSERT_TRUE(WaitFor([&] { return !output->empty(); }));
  Pad().Hold({});
  ASSERT_TRUE(WaitFor([&] { return output->size() == 2 && KeyboardAndMouse().reads >= key_reads + 3; }));
  EXPECT_EQ(*output, (Lines{"press key 1d", "release key 1d"}));
  EXPECT_TRUE(PromptUp());
  EXPECT_EQ(QApplication::activeModalWidget(), &Program().Prompt());
}

TEST_F(CaptureWindowTest, EscInThePromptCancels) {
  struct Case {
    const char* command;
    SessionTimer capture_timer;
    const char* label;
  };
  const Case cases[] = {
      {"Button2", SessionTimer::ControllerCapture, "Label2"},
      {"Button3", SessionTimer::KeyCapture, "Label1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Reset();
    StartWithQuickSplash();
    QPushButton& bind = Control<QPushButton>("Button1");
    QPushButton& command = Control<QPushButton>(c.command);
    int phase = 0;
    RunUntil([&] {
      if (phase == 0) {
        bind.click();
        command.click();
        ++phase;
        return false;
      }
      if (phase == 1) {
        if (!PromptUp()) return false;
        QTest::keyClick(&Program().Prompt(), Qt::Key_A);  // ignored
        EXPECT_TRUE(PromptUp());
        EXPECT_TRUE(Running(c.capture_timer));
        QTest::keyClick(&Program().Prompt(), Qt::Key_Escape);
        ++phase;
        return false;
      }
      if (PromptUp()) return false;
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      EXPECT_FALSE(Running(c.capture_timer));
      EXPECT_TRUE(Running(SessionTimer::Relay));  // the relay was bound: it runs again
      EXPECT_EQ(Program().Session().CaptureMode(), core::Capture::Mode::Idle);
      return true;
    });
    EXPECT_EQ(Settings().stores, (std::vector<std::pair<std::string, std::string>>{{"Sound", "false"}}));
    EXPECT_EQ(Control<QLabel>(c.label).text().toStdString(), "");
  }
}

TEST_F(CaptureWindowTest, AFailedStoreIsShownOnceAndEndsTheCapture) {
  struct Case {
    const char* name;
    const char* command;
    const char* refused;
    std::function<void()> press;
    const char* label;
    const char* label_after;
    const char* text;
  };
  const Case cases[] = {
      // The label shows the binding in force for the run, stored or not.
      {"controller button", "Button2", "Jbutton", [this] { Pad().Hold({4}); }, "Label2", "Joy 04",
       "Failed to set data for 'Jbutton'"},
      {"key, its device", "Button3", "Default device",
       [this] { KeyboardAndMouse().HoldKeys({0x1d}); }, "Label1", "Key 0x1d",
       "Failed to set data for 'Default device'"},
      {"mouse button, its value", "Button3", "MouseButton",
       [this] { KeyboardAndMouse().HoldMouseButtons({3}); }, "Label1", "Mouse 03",
       "Failed to set data for 'MouseButton'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Start();
    Settings().refused = {c.refused};
    bool prompt_up_during_box = true;
    bool capturing_during_box = true;
    boxes.on_show = [&] {
      prompt_up_during_box = PromptUp() || QApplication::activeModalWidget() != nullptr;
      capturing_during_box = Running(SessionTimer::ControllerCapture) || Running(SessionTimer::KeyCapture);
    };
    Control<QPushButton>(c.command).click();
    ASSERT_TRUE(WaitFor([&] { return PromptUp(); }));
    c.press();
    ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
    QTest::qWait(150);  // still held: no second box
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "pivrel");
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_FALSE(prompt_up_during_box);
    EXPECT_FALSE(capturing_during_box);
    EXPECT_FALSE(PromptUp());
    EXPECT_EQ(Program().Session().CaptureMode(), core::Capture::Mode::Idle);
    EXPECT_EQ(Control<QLabel>(c.label).text().toStdString(), c.label_after);
    EXPECT_EQ(StoredSetting(c.refused), "<none>");
    // The program goes on: another capture works.
    Settings().refused.clear();
    Control<QPushButton>(c.command).click();
    ASSERT_TRUE(WaitFor([&] { return PromptUp(); }));
    ASSERT_TRUE(WaitFor([&] { return !PromptUp(); }));  // what is still held binds
    EXPECT_NE(StoredSetting(c.refused), "<none>");
    EXPECT_EQ(boxes.shown.size(), 1u);
  }
}

TEST_F(CaptureWindowTest, AnUnsupportedKeyIsShownOnceAndStillStored) {
  Start();
  Control<QPushButton>("Button3").click();
  ASSERT_TRUE(WaitFor([&] { return PromptUp(); }));
  KeyboardAndMouse().HoldKeys({0x54});
  ASSERT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }));
  QTest::qWait(150);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Pivrel");
  EXPECT_EQ(boxes.shown[0].text, "This key isn\u00B4t supported yet !");
  EXPECT_FALSE(PromptUp());
  EXPECT_EQ(Control<QLabel>("Label1").text().toStdString(), "Key 0x54");
  EXPECT_EQ(StoredSetting("Keyboardkey"), "0x54");
  EXPECT_EQ(StoredSetting("Default device"), "Keyboard");
}

TEST_F(CaptureWindowTest, ExitWhileThePromptIsUpTouchesNoReleasedDevice) {
  StartWithQuickSplash();
  const auto pad = Devices().controller;
  QPushButton& set_button = Control<QPushButton>("Button2");
  int phase = 0;
  RunUntil([&] {
    if (phase == 0) {
      set_button.click();
      ++phase;
      return false;
    }
    return PromptUp();  // "Exit" with the prompt up
  });
  EXPECT_TRUE(pad->released);
  EXPECT_FALSE(Program().Prompt().isVisible());
  const int reads = pad->reads;
  QTest::qWait(100);
  EXPECT_EQ(pad->reads, reads);
  EXPECT_EQ(StoredSetting("Jbutton"), "<none>");
}

}  // namespace
}  // namespace pivrel::testing
