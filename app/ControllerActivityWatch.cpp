#include "app/ControllerActivityWatch.h"

namespace pivrel::app {

ControllerActivityWatch::ControllerActivityWatch(DescriptorOf descriptor_of, std::function<void()> on_activity)
    : descriptor_of_(std::move(descriptor_of)), on_activity_(std::move(on_activity)) {}

ControllerActivityWatch::~ControllerActivityWatch() = default;

void ControllerActivityWatch::Watch(core::Controller* controller) {
  std::optional<int> fd;
  if (controller != nullptr && descriptor_of_ && !off_) fd = descriptor_of_(*controller);
  if (notifier_ && fd && static_cast<int>(notifier_->socket()) == *fd) return;
  Drop();
  if (!fd) return;
  notifier_ = std::make_unique<QSocketNotifier>(*fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    activating_ = true;
    on_activity_();
    activating_ = false;
  });
}

void ControllerActivityWatch::TurnOff() {
  off_ = true;
  Drop();
}

std::optional<int> ControllerActivityWatch::WatchedDescriptor() const {
  if (!notifier_) return std::nullopt;
  return static_cast<int>(notifier_->socket());
}

void ControllerActivityWatch::Drop() {
  if (!notifier_) return;
  // Stop watching now: the descriptor may close next.
  notifier_->setEnabled(false);
  if (activating_) {
    // Inside the notifier's own signal (a woken read changed the
    // descriptor): let it go once the signal has returned.
    activating_ = false;
    notifier_.release()->deleteLater();
  } else {
    notifier_.reset();
  }
}

}  // namespace pivrel::app
