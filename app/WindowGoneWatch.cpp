#include "app/WindowGoneWatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb.h>

namespace pivrel::app {

WindowGoneWatch::WindowGoneWatch(QWidget& window, std::function<void()> gone)
    : window_(window), gone_(std::move(gone)), native_id_(window.winId()) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowGoneWatch::~WindowGoneWatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool WindowGoneWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (reported_ || event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  if (destroyed->window != native_id_) return false;
  // Qt destroys its own windows only with their widgets, and never this one
  // while the program runs: someone else did.
  reported_ = true;
  QTimer::singleShot(0, &window_, [this] {
    if (gone_) gone_();
  });
  return false;
}

}  // namespace pivrel::app
