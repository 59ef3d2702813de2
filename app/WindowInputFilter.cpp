#include "app/WindowInputFilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace pivrel::app {

std::optional<int> MouseButtonIndex(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::BackButton: return 3;
    case Qt::ForwardButton: return 4;
    default: return std::nullopt;
  }
}

WindowInputFilter::WindowInputFilter(std::shared_ptr<platform::gnu_linux::WindowInputFeed> feed) : feed_(std::move(feed)) {
  QCoreApplication::instance()->installEventFilter(this);
  // No window of the program has the focus any more: what they reported
  // held is not known to be held.
  focus_connection_ = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window == nullptr && feed_) feed_->WindowFocusLost();
  });
}

WindowInputFilter::~WindowInputFilter() {
  QObject::disconnect(focus_connection_);
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool WindowInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!feed_ || !watched->isWindowType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeat says nothing new about what is held.
      if (!key->isAutoRepeat()) feed_->KeyFromWindow(key->nativeScanCode(), event->type() == QEvent::KeyPress);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (const auto index = MouseButtonIndex(mouse->button())) {
        feed_->MouseButtonFromWindow(*index, event->type() == QEvent::MouseButtonPress);
      }
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace pivrel::app
