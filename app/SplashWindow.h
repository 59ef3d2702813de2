// The splash: a borderless black window showing one picture, shown modally
// when the main window is first shown, closing itself 4000 ms after it
// appeared.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QTimer>

#include "app/ClassicLook.h"
#include "resources/Pictures.h"

namespace pivrel::app {

inline constexpr int kSplashMilliseconds = 4000;

class SplashWindow final : public QDialog {
 public:
  // The window takes the size of `picture` (328 x 247 for the program's own).
  explicit SplashWindow(const QString& picture = resources::SplashPicture(), QWidget* parent = nullptr);

  // Shows the splash modally until it closes itself (or the program ends),
  // then lets go of its picture: the splash is shown once per run, and the
  // decoded picture would otherwise stay in memory for the whole run.
  void ShowUntilDone();
  // The time it stays up; tests shorten it.
  void SetDuration(int milliseconds) { timer_.setInterval(milliseconds); }
  int Duration() const { return timer_.interval(); }
  bool TimerRunning() const { return timer_.isActive(); }

  // Placed centred on the desktop the first time it is shown.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* image_;
  QTimer timer_;
  CentredOnFirstShow centring_;
};

}  // namespace pivrel::app
