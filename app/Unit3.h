// The splash window Form3: a borderless black window showing one picture,
// shown modally when the main window is first shown, closing itself
// 4000 ms after its show notification.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QTimer>

#include "resources/Pictures.h"

namespace pivrel::app {

inline constexpr int kSplashMilliseconds = 4000;

class TForm3 final : public QDialog {
 public:
  // The window takes the size of `picture` (328 x 247 for the program's own).
  explicit TForm3(const QString& picture = resources::SplashPicture(), QWidget* parent = nullptr);

  QLabel* Image1;  // the picture
  QTimer* Timer1;  // the window's own timer: 4000 ms, enabled by FormShow

  // Show notification: starts the 4000 ms.
  void FormShow();
  // Closes the window (ending its modal showing) and stops the timer, so it
  // ticks once per showing.
  void Timer1Timer();

  // Placed centred on the desktop the first time it is shown.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool placed_ = false;
};

}  // namespace pivrel::app
