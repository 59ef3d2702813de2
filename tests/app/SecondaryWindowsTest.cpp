// The prompt and splash windows: placement, the splash's own timer, keys.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CapturePrompt.h"
#include "app/SplashWindow.h"

namespace pivrel::app {
namespace {

QPoint ExpectedCentre(const QSize& size) {
  QRect desktop;
  for (QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  return {(desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2};
}

TEST(SecondaryWindows, CentredOnTheFirstShowingOnlyThenKeepTheirPlace) {
  CapturePrompt prompt;
  SplashWindow splash;
  for (QWidget* window : {static_cast<QWidget*>(&prompt), static_cast<QWidget*>(&splash)}) {
    SCOPED_TRACE(window->objectName().toStdString());
    window->move(3, 4);  // wherever it was created
    window->show();
    EXPECT_EQ(window->pos(), ExpectedCentre(window->size()));
    window->hide();
    window->move(10, 20);  // the user or the window system moved it
    window->show();
    EXPECT_EQ(window->pos(), QPoint(10, 20));
    window->hide();
  }
}

TEST(SecondaryWindows, SplashClosesItselfFourSecondsAfterItIsShown) {
  SplashWindow splash;
  // Time spent before the showing does not count.
  QTest::qWait(300);
  QElapsedTimer elapsed;
  elapsed.start();
  splash.ShowUntilDone();  // returns when the splash has closed itself
  const qint64 took = elapsed.elapsed();
  EXPECT_GE(took, 4000);
  EXPECT_LT(took, 5500);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(splash.TimerRunning());  // ticks once per showing
}

TEST(SecondaryWindows, KeysNeverCloseThePromptOrTheSplashByThemselves) {
  CapturePrompt prompt;
  int escapes = 0;
  prompt.on_escape = [&escapes] { ++escapes; };
  SplashWindow splash;
  prompt.Show("Please press a joystick button !");
  splash.show();
  for (QWidget* window : {static_cast<QWidget*>(&prompt), static_cast<QWidget*>(&splash)}) {
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_TRUE(window->isVisible()) << window->objectName().toStdString();
  }
  // The prompt hands Esc, and only Esc, to whoever handles it.
  EXPECT_EQ(escapes, 1);
  prompt.Hide();
  EXPECT_FALSE(prompt.isVisible());
}

TEST(SecondaryWindows, ThePromptIsApplicationModalAndANewTextReplacesTheOld) {
  CapturePrompt prompt;
  EXPECT_EQ(prompt.windowModality(), Qt::ApplicationModal);
  prompt.Show("Please press a joystick button !");
  EXPECT_EQ(QApplication::activeModalWidget(), &prompt);
  const QPoint placed = prompt.pos();
  prompt.Show("         Please press a key !");  // while it is up: only the text
  EXPECT_EQ(prompt.Text(), "         Please press a key !");
  EXPECT_EQ(prompt.pos(), placed);
  EXPECT_TRUE(prompt.isVisible());
  prompt.Hide();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace pivrel::app
