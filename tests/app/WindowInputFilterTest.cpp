// Keys, mouse buttons and focus loss of the program's windows reach the
// platform's window input feed, each once.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/WindowInputFilter.h"

namespace pivrel::testing {
namespace {

class WindowInputFilterTest : public AppTest {
 protected:
  // An event as the window system delivers it: to the top-level window,
  // from where Qt hands it on to the widget with the focus.
  static void SendKey(QWindow* window, QEvent::Type type, quint32 scan_code, bool auto_repeat = false) {
    QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, scan_code, 0, 0, "a", auto_repeat);
    QApplication::sendEvent(window, &event);
  }
  static void SendMouse(QWindow* window, QEvent::Type type, Qt::MouseButton button) {
    const QPointF where(10, 10);
    QMouseEvent event(type, where, window->mapToGlobal(where), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
  }
};

TEST_F(WindowInputFilterTest, MapsMouseButtonsToTheFeedsIndices) {
  struct Case {
    Qt::MouseButton button;
    std::optional<int> index;
  };
  const Case cases[] = {{Qt::LeftButton, 0},    {Qt::RightButton, 1},   {Qt::MiddleButton, 2},
                        {Qt::BackButton, 3},    {Qt::ForwardButton, 4}, {Qt::ExtraButton3, std::nullopt},
                        {Qt::NoButton, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(app::MouseButtonIndex(c.button), c.index) << c.button;
}

TEST_F(WindowInputFilterTest, ForwardsWhatTheWindowsReceiveOnce) {
  StartWithQuickSplash();
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  QWindow* window = Main().windowHandle();
  ASSERT_NE(window, nullptr);
  feed->events.clear();

  SendKey(window, QEvent::KeyPress, 38);
  SendKey(window, QEvent::KeyPress, 38, true);  // auto-repeat: nothing new
  SendKey(window, QEvent::KeyRelease, 38, true);
  SendKey(window, QEvent::KeyRelease, 38);
  SendMouse(window, QEvent::MouseButtonPress, Qt::RightButton);
  SendMouse(window, QEvent::MouseButtonRelease, Qt::RightButton);
  SendMouse(window, QEvent::MouseButtonPress, Qt::ForwardButton);
  SendMouse(window, QEvent::MouseButtonPress, Qt::ExtraButton5);  // no such index
  // Delivered to a widget directly (as Qt passes events on): not again.
  QKeyEvent inner(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 56, 0, 0, "b");
  QApplication::sendEvent(&Control("Button1"), &inner);

  EXPECT_EQ(feed->events, (Lines{"key 38 down", "key 38 up", "mouse 1 down", "mouse 1 up", "mouse 4 down"}));
}

TEST_F(WindowInputFilterTest, ReportsWhenTheProgramLosesTheFocus) {
  StartWithQuickSplash();
  Main().show();
  Main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  feed->events.clear();
  // Focus moving between the program's windows is no loss.
  app::CapturePrompt& prompt = Program().Prompt();
  prompt.Show("Please press a joystick button !");
  prompt.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
  EXPECT_EQ(feed->events, Lines{});
  // Another application takes the focus: Qt reports no focus window. (The
  // offscreen platform has no other application, so say it as Qt would.)
  emit qGuiApp->focusWindowChanged(nullptr);
  EXPECT_EQ(feed->events, Lines{"focus lost"});
  prompt.Hide();
}

}  // namespace
}  // namespace pivrel::testing
