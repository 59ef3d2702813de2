// Wakes the session as soon as the controller it watches has events to
// read, through a socket notifier on the descriptor the platform names for
// that controller. Everything runs on the user-interface thread.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>

#include "core/ports/ControllerWake.h"

namespace pivrel::app {

class ControllerActivityWatch final : public core::ControllerWake {
 public:
  // What to wait on for a controller: a descriptor that becomes readable
  // when it has events, owned by the controller; nothing when there is
  // none (yet).
  using DescriptorOf = std::function<std::optional<int>(const core::Controller&)>;

  // `descriptor_of` may be empty: then nothing ever wakes the session and
  // the relay waits for its tick. `on_activity` is called from the event
  // loop, never from inside Watch().
  ControllerActivityWatch(DescriptorOf descriptor_of, std::function<void()> on_activity);
  ~ControllerActivityWatch() override;

  void Watch(core::Controller* controller) override;

  // From now on nothing wakes the session: the relay waits for its tick, as
  // it did before it could be woken. Only test builds call it, to measure
  // the tick's path beside the woken one.
  void TurnOff();

  // The descriptor watched now, if any.
  std::optional<int> WatchedDescriptor() const;

 private:
  void Drop();

  DescriptorOf descriptor_of_;
  std::function<void()> on_activity_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool off_ = false;
  bool activating_ = false;  // inside the notifier's signal
};

}  // namespace pivrel::app
