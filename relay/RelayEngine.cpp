#include "relay/RelayEngine.h"

#include "relay/RelayDecision.h"

namespace pivrel::relay {

using namespace platform;

RelayEngine::RelayEngine(AppState& state, EventSink& sink, SoundPlayer& sound, TaskMonitor& log)
    : state_(state), sink_(sink), sound_(sound), log_(log) {}

void RelayEngine::OnDeviceResult(const DiResult& result) {
  if (result.code == DIERR_UNPLUGGED) ReleaseHeld();
}

void RelayEngine::PollBoundButton() {
  InputDevice* joystick = state_.JoystickDevice.get();
  if (joystick == nullptr) return;

  if (const DiResult polled = joystick->Poll(); polled.Failed()) {
    OnDeviceResult(polled);
    OnDeviceResult(AcquireWhileInputLost(*joystick));
    return;
  }

  DIJOYSTATE2 js{};
  if (const DiResult read = GetJoystickState(*joystick, js); read.Failed()) {
    log_.AppendLogLine(kGetStateFailedLine);
    OnDeviceResult(read);
    return;
  }

  const RelayDecision decision = DecideRelay(js.rgbButtons, state_.BoundJoyButton, BoundHeld());
  switch (decision.outcome) {
    case RelayOutcome::Press: EmitPress(); break;
    case RelayOutcome::Release: ReleaseHeld(); break;
    case RelayOutcome::Nothing: break;
  }
}

void RelayEngine::EmitPress() {
  if (state_.SoundOn == 1) sound_.PlayAsync(kPressSound);
  const OutputParameters& out = state_.Output;
  if (state_.TargetDevice == "Keyboard") {
    sink_.KeyEvent(out.OutVirtualKey, out.OutScanCode, 0);
    held_ = EmittedPress{true, out.OutVirtualKey, out.OutScanCode, 0, 0};
  } else {
    sink_.MouseEvent(out.MouseDownFlags, out.MouseExtraData);
    held_ = EmittedPress{false, 0, 0, out.MouseUpFlags, out.MouseExtraData};
  }
}

void RelayEngine::ReleaseHeld() {
  if (!held_) return;
  const EmittedPress press = *held_;
  held_.reset();
  if (state_.SoundOn == 1) sound_.PlayAsync(kReleaseSound);
  if (press.keyboard) {
    sink_.KeyEvent(press.virtual_key, press.scan_code, KEYEVENTF_KEYUP);
  } else {
    sink_.MouseEvent(press.mouse_up_flags, press.mouse_data);
  }
}

}  // namespace pivrel::relay
