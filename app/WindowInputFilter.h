// Forwards the keys and mouse buttons that reach the program's windows, and
// the windows' loss of the focus, to the platform's window input feed.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <optional>

#include "platform/linux/WindowInputFeed.h"

namespace pivrel::app {

// The feed's mouse button index of a Qt button: left 0, right 1, middle 2,
// back 3, forward 4; nothing for other buttons.
std::optional<int> MouseButtonIndex(Qt::MouseButton button);

// An application-wide event filter. Watches only the events the window
// system delivers to the top-level windows themselves, so each key or button
// is forwarded once, not once per widget it propagates through.
class WindowInputFilter final : public QObject {
 public:
  // Installs itself on the application; removed again when destroyed.
  explicit WindowInputFilter(std::shared_ptr<platform::gnu_linux::WindowInputFeed> feed);
  ~WindowInputFilter() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<platform::gnu_linux::WindowInputFeed> feed_;
  QMetaObject::Connection focus_connection_;
};

}  // namespace pivrel::app
