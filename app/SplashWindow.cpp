#include "app/SplashWindow.h"

#include <QKeyEvent>
#include <QImage>
#include <QPixmap>

#include "app/ClassicLook.h"

namespace pivrel::app {

SplashWindow::SplashWindow(const QString& picture, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("Form3");
  setAutoFillBackground(true);
  SetColor(*this, QPalette::Window, colors::clBlack);

  image_ = new QLabel(this);
  image_->setObjectName("Image1");
  image_->setAlignment(Qt::AlignCenter);
  // Not through QPixmap(file), which would keep a copy in the pixmap cache.
  const QPixmap pixmap = QPixmap::fromImage(QImage(picture));
  image_->setPixmap(pixmap);
  image_->setGeometry(0, 0, pixmap.width(), pixmap.height());
  setFixedSize(pixmap.size());

  timer_.setObjectName("Timer1");
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kSplashMilliseconds);
  // Once per showing: the tick closes the window and stops.
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    close();
    timer_.stop();
  });
}

void SplashWindow::ShowUntilDone() {
  exec();
  image_->clear();
}

void SplashWindow::setVisible(bool visible) {
  centring_.BeforeSetVisible(*this, visible);
  QDialog::setVisible(visible);
}

void SplashWindow::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) timer_.start();
  QDialog::showEvent(event);
}

void SplashWindow::hideEvent(QHideEvent* event) {
  // Closed some other way (the program ending): no tick is left pending.
  if (!event->spontaneous()) timer_.stop();
  QDialog::hideEvent(event);
}

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // A borderless picture: Esc does not close it early.
  event->accept();
}

}  // namespace pivrel::app
