#include "app/SessionWindows.h"

#include "app/TimeText.h"

namespace pivrel::app {

void SessionWindows::ShowPrompt(std::string_view text) {
  prompt_.Show(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QtSessionTimers::QtSessionTimers(std::function<void(core::SessionTimer)> on_tick) {
  const auto set_up = [&on_tick](QTimer& timer, const char* name, int interval, core::SessionTimer which) {
    timer.setObjectName(QString::fromLatin1(name));
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(interval);
    QObject::connect(&timer, &QTimer::timeout, [on_tick, which] { on_tick(which); });
  };
  set_up(relay_, "Timer1", 33, core::SessionTimer::Relay);
  set_up(controller_capture_, "SetTimer1", 33, core::SessionTimer::ControllerCapture);
  set_up(key_capture_, "SetTimer2", 50, core::SessionTimer::KeyCapture);
}

QTimer& QtSessionTimers::TimerOf(core::SessionTimer timer) {
  return const_cast<QTimer&>(static_cast<const QtSessionTimers&>(*this).TimerOf(timer));
}

const QTimer& QtSessionTimers::TimerOf(core::SessionTimer timer) const {
  switch (timer) {
    case core::SessionTimer::Relay: return relay_;
    case core::SessionTimer::ControllerCapture: return controller_capture_;
    case core::SessionTimer::KeyCapture: return key_capture_;
  }
  return relay_;
}

void QtSessionTimers::SetRunning(core::SessionTimer timer, bool running) {
  QTimer& target = TimerOf(timer);
  // Starting a running timer would restart its period.
  if (!running) {
    target.stop();
  } else if (!target.isActive()) {
    target.start();
  }
}

std::string UserTimeClock::TimeOfDayText() { return CurrentTimeText(); }

}  // namespace pivrel::app
