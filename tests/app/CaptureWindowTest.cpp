// "Set Button" and "Set Key" in the real windows: the capture timers tick,
// the prompt comes up modally, a press binds, Esc cancels, and closing the
// program while the prompt is up touches no released device.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/Unit1.h"
#include "app/Unit2.h"

namespace pivrel::testing {
namespace {

class CaptureWindowTest : public AppTest {
 protected:
  // Runs the program; `step` is called every 20 ms with the program until it
  // returns true, then the program is closed through the tray's "Exit".
  void RunUntil(const std::function<bool(app::Program&)>& step) {
    StartWithQuickSplash();
    app::Program& program = *program_;
    bool done = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (done || !program.Form1()->ShownOnce()) return;
      if (step(program)) {
        done = true;
        program.Form1()->Exit1->trigger();
      }
    });
    probe.start(20);
    RunWithWatchdog();
    EXPECT_TRUE(done);
    // No error reached the exception display on the way.
    for (const auto& b : boxes.shown) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
  }
};

TEST_F(CaptureWindowTest, SetButtonBindsTheHeldButtonAndResumesTheRelay) {
  auto pad = AddPad();
  int phase = 0;
  bool timer1_off_during_capture = false;
  RunUntil([&](app::Program& p) {
    app::TForm1& form = *p.Form1();
    switch (phase) {
      case 0:
        form.Button1->click();  // "Bind"
        form.Button2->click();  // "Set Button"
        timer1_off_during_capture = !form.Timer1->isActive() && form.SetTimer1->isActive();
        ++phase;
        return false;
      case 1:  // the prompt comes up once a poll has succeeded
        if (!p.Form2()->isVisible()) return false;
        EXPECT_EQ(p.Form2()->StaticText1->text().toStdString(), "Please press a joystick button !");
        pad->Hold({7, 3});
        ++phase;
        return false;
      default:
        return !p.Form2()->isVisible() && !form.SetTimer1->isActive();
    }
  });
  EXPECT_TRUE(timer1_off_during_capture);
  EXPECT_EQ(Form1().Label2->text().toStdString(), "Joy 03");
  EXPECT_EQ(StoredSetting("Jbutton"), "03");
  // The relay ran again after the capture: "Exit" switched it off.
  EXPECT_EQ(MemoLines().back().substr(MemoLines().back().size() - 17), "- Engine stoped..");
}

TEST_F(CaptureWindowTest, SetKeyBindsTheHeldKeyOrMouseButton) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    const char* label1;
    const char* device;
    const char* stored_name;
    const char* stored_value;
  };
  const Case cases[] = {
      {"key", {0x2a, 0x1d}, {}, "Key 0x1d", "Keyboard", "Keyboardkey", "0x1d"},
      {"mouse button", {}, {1}, "Mouse 01", "Mouse", "MouseButton", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddPad();
    int phase = 0;
    RunUntil([&](app::Program& p) {
      app::TForm1& form = *p.Form1();
      if (phase == 0) {
        form.Button3->click();
        ++phase;
        return false;
      }
      if (phase == 1) {
        if (!p.Form2()->isVisible()) return false;
        EXPECT_EQ(p.Form2()->StaticText1->text().toStdString(), "         Please press a key !");
        devices.keyboard->Hold(c.keys);
        devices.mouse->Hold(c.mouse_buttons);
        ++phase;
        return false;
      }
      return !p.Form2()->isVisible() && !form.SetTimer2->isActive();
    });
    EXPECT_EQ(Form1().Label1->text().toStdString(), c.label1);
    EXPECT_EQ(StoredSetting("Default device"), c.device);
    EXPECT_EQ(StoredSetting(c.stored_name), c.stored_value);
  }
}

TEST_F(CaptureWindowTest, EscInThePromptCancels) {
  AddPad();
  int phase = 0;
  RunUntil([&](app::Program& p) {
    app::TForm1& form = *p.Form1();
    if (phase == 0) {
      form.Button1->click();
      form.Button2->click();
      ++phase;
      return false;
    }
    if (phase == 1) {
      if (!p.Form2()->isVisible()) return false;
      QTest::keyClick(p.Form2(), Qt::Key_A);  // ignored
      EXPECT_TRUE(p.Form2()->isVisible());
      QTest::keyClick(p.Form2(), Qt::Key_Escape);
      ++phase;
      return false;
    }
    if (p.Form2()->isVisible()) return false;
    EXPECT_FALSE(form.SetTimer1->isActive());
    EXPECT_TRUE(form.Timer1->isActive());  // the relay was bound: it runs again
    return true;
  });
  EXPECT_EQ(StoredSetting("Jbutton"), "<none>");
  EXPECT_EQ(Form1().Label2->text().toStdString(), "");
}

TEST_F(CaptureWindowTest, ExitWhileThePromptIsUpTouchesNoReleasedDevice) {
  auto pad = AddPad();
  int phase = 0;
  RunUntil([&](app::Program& p) {
    if (phase == 0) {
      p.Form1()->Button2->click();
      ++phase;
      return false;
    }
    if (!p.Form2()->isVisible()) return false;
    devices.journal->Clear();
    return true;  // "Exit" with the prompt up
  });
  EXPECT_TRUE(pad->released);
  const auto& calls = devices.journal->Entries();
  const auto release = std::find(calls.begin(), calls.end(), "pad.Release");
  ASSERT_NE(release, calls.end());
  EXPECT_EQ(std::find_if(release, calls.end(), [](const std::string& c) { return c.rfind("pad.", 0) == 0 && c != "pad.Release"; }),
            calls.end());
  EXPECT_EQ(StoredSetting("Jbutton"), "<none>");
}

}  // namespace
}  // namespace pivrel::testing
