// The prompt and splash windows: placement, the splash's own timer, keys.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Unit2.h"
#include "app/Unit3.h"

namespace pivrel::app {
namespace {

QPoint ExpectedCentre(const QSize& size) {
  QRect desktop;
  for (QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  return {(desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2};
}

TEST(SecondaryWindows, CentredOnTheFirstShowingOnlyThenKeepTheirPlace) {
  TForm2 prompt;
  TForm3 splash;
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
  TForm3 splash;
  // Time spent before the showing does not count.
  QTest::qWait(300);
  QElapsedTimer elapsed;
  elapsed.start();
  splash.exec();  // returns when the splash has closed itself
  const qint64 took = elapsed.elapsed();
  EXPECT_GE(took, 4000);
  EXPECT_LT(took, 5500);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(splash.Timer1->isActive());  // ticks once per showing
}

TEST(SecondaryWindows, KeysNeverCloseThePromptOrTheSplashByThemselves) {
  TForm2 prompt;
  std::vector<int> keys;
  prompt.OnKeyDown = [&keys](QKeyEvent& event) { keys.push_back(event.key()); };
  TForm3 splash;
  prompt.show();
  splash.show();
  for (QWidget* window : {static_cast<QWidget*>(&prompt), static_cast<QWidget*>(&splash)}) {
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible()) << window->objectName().toStdString();
  }
  // The prompt hands its keys to the capture's handler.
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Return}));
}

}  // namespace
}  // namespace pivrel::app
