#include "app/Unit3.h"

#include <QKeyEvent>
#include <QPixmap>

#include "app/ClassicLook.h"

namespace pivrel::app {

TForm3::TForm3(const QString& picture, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Form3");
  setAutoFillBackground(true);
  SetColor(*this, QPalette::Window, colors::clBlack);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setAlignment(Qt::AlignCenter);
  const QPixmap pixmap(picture);
  Image1->setPixmap(pixmap);
  Image1->setGeometry(0, 0, pixmap.width(), pixmap.height());
  setFixedSize(pixmap.size());

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(kSplashMilliseconds);
  QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TForm3::FormShow() { Timer1->start(); }

void TForm3::Timer1Timer() {
  close();
  Timer1->stop();
}

void TForm3::setVisible(bool visible) {
  if (visible && !placed_ && isHidden()) {
    placed_ = true;
    move(DesktopCentre(frameGeometry().size()));
  }
  QDialog::setVisible(visible);
}

void TForm3::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TForm3::hideEvent(QHideEvent* event) {
  // Closed some other way (the program ending): no tick is left pending.
  if (!event->spontaneous()) Timer1->stop();
  QDialog::hideEvent(event);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
  // A borderless picture: Esc does not close it early.
  event->accept();
}

}  // namespace pivrel::app
