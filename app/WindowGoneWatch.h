// Notices when the X server destroys one of the program's windows for
// another client (a window manager's "kill", xdotool windowclose). Qt keeps
// such a widget as if nothing happened, which would leave the program running
// with no window and no way to end it but a signal.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

namespace pivrel::app {

class WindowGoneWatch final : public QAbstractNativeEventFilter {
 public:
  // Watches `window`'s native window (created if needed); `gone` runs once,
  // on the user-interface thread, after the delivery of the event. Only X11
  // windows can be destroyed from outside; elsewhere this does nothing.
  WindowGoneWatch(QWidget& window, std::function<void()> gone);
  ~WindowGoneWatch() override;

  WindowGoneWatch(const WindowGoneWatch&) = delete;
  WindowGoneWatch& operator=(const WindowGoneWatch&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  QWidget& window_;
  std::function<void()> gone_;
  WId native_id_;
  bool reported_ = false;
};

}  // namespace pivrel::app
