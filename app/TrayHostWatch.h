// Tells the tray icon when a tray host may have come or gone, so that it
// looks again then instead of now and then.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDBusServiceWatcher>
#include <QObject>

#include <functional>
#include <memory>

namespace pivrel::app {

// Tells when a tray host may have come or gone, without looking now and
// then: the StatusNotifierWatcher's name on the session bus changing owner,
// and on X11 the embedding tray's MANAGER announcement on the root window or
// the end of the window that owned the tray selection.
class TrayHostWatch final : public QAbstractNativeEventFilter {
 public:
  // `changed` runs from the event loop, after the event that told.
  explicit TrayHostWatch(std::function<void()> changed);
  ~TrayHostWatch() override;
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  void Changed();
  // Follows the end of the window that owns the tray selection now.
  void WatchSelectionOwner();

  std::function<void()> changed_;
  QObject context_;  // of the deferred calls: none runs after the watch is gone
  std::unique_ptr<QDBusServiceWatcher> status_notifier_;
  struct X11;
  std::unique_ptr<X11> x11_;  // null off X11
};

}  // namespace pivrel::app
