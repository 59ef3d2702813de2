#include "core/Session.h"

#include <algorithm>

#include "core/ControllerChoice.h"
#include "core/DeviceStartLog.h"
#include "core/Messages.h"
#include "core/StoredTexts.h"

namespace pivrel::core {

namespace {

std::vector<const ControllerIdentity*> Identities(const std::vector<std::unique_ptr<Controller>>& controllers) {
  std::vector<const ControllerIdentity*> identities;
  identities.reserve(controllers.size());
  for (const auto& controller : controllers) identities.push_back(&controller->Identity());
  return identities;
}

}  // namespace

Session::Session(SessionPorts ports)
    : ports_(ports), relay_(ports.output, ports.sound), gate_(ports.microphone) {}

Session::StartResult Session::Start() {
  using Outcome = StartResult::Outcome;
  SessionView& view = ports_.view;
  const StartResult closed{Outcome::Closed};

  // Nothing the settings hold ends the run: each problem is said once, and
  // what cannot be used is left empty for the run.
  SettingsLoad load = ports_.settings.Load();
  switch (load.status) {
    case SettingsLoad::Status::Loaded: break;
    case SettingsLoad::Status::Unreadable:
    case SettingsLoad::Status::Damaged:
      // Rewriting it would lose what could not be understood.
      settings_writable_ = false;
      load.values = {};
      if (load.status == SettingsLoad::Status::Damaged) {
        view.ShowErrorBox(DamagedSettingsText(ports_.settings.Location()));
      } else {
        view.ShowFailure(ReadFailedText(load.failed_value));
      }
      if (Ended()) return closed;
      break;
  }
  for (const std::string& name : load.unusable) {
    view.ShowFailure(NotTextText(name));
    if (Ended()) return closed;
  }

  StoredValues& values = load.values;
  const bool keyboard = values.target_device.starts_with(kKeyboardDevice) && !values.keyboard_key.empty();
  const bool mouse = values.target_device.starts_with(kMouseDevice) && !values.mouse_button.empty();
  // A code that is no number is said and left empty: no label, nothing applied.
  for (const auto& [in_force, text] : {std::pair{keyboard, &values.keyboard_key}, std::pair{mouse, &values.mouse_button}}) {
    if (!in_force) continue;
    try {
      ConvertCodeText(*text);
    } catch (const ConvertError& error) {
      text->clear();
      view.ShowFailure(error.what());
      if (Ended()) return closed;
    }
  }

  binding_.SetStored(values);
  if (keyboard && !binding_.KeyText().empty()) {
    view.ShowKeyLabel(KeyLabel(binding_.KeyText()));
    if (binding_.ApplyKeyText() == Binding::Applied::Unsupported) view.ShowErrorBox(kKeyNotSupported);
    if (Ended()) return closed;
  }
  if (mouse && !binding_.MouseText().empty()) {
    view.ShowKeyLabel(MouseButtonLabel(binding_.MouseText()));
    if (binding_.ApplyMouseText() == Binding::Applied::Unsupported) view.ShowErrorBox(kMouseButtonNotSupported);
    if (Ended()) return closed;
  }
  if (!binding_.ControllerButtonText().empty()) {
    view.ShowControllerButtonLabel(ControllerButtonLabel(binding_.ControllerButtonText()));
  }

  sounds_on_ = values.sounds == kSoundsOn;
  view.ShowSoundsEnabled(sounds_on_);
  // Only a text that is neither "true" nor "false" is written back, as
  // "false"; one that could not be used at all stays as the user left it.
  const bool sounds_unusable = std::find(load.unusable.begin(), load.unusable.end(), setting::kSounds) != load.unusable.end();
  if (!sounds_unusable && values.sounds != kSoundsOn && values.sounds != kSoundsOff &&
      !Store(setting::kSounds, kSoundsOff)) {
    view.ShowFailure(StoreFailedText(setting::kSounds));
    if (Ended()) return closed;
  }

  // Missing or anything but "true": off. Not written back: a file without
  // it stays as it was.
  gate_on_ = load.values.microphone_gate == kGateOn;
  view.ShowMicrophoneGate(gate_on_);

  remembered_ = ControllerIdentityFromText(load.values.controller);
  devices_ = ports_.devices.Start();
  const std::optional<std::size_t> chosen = core::ChooseController(Identities(devices_.controllers), remembered_, {});
  current_ = chosen ? devices_.controllers[*chosen].get() : nullptr;
  controller_seen_ = current_ != nullptr;
  LogDeviceSearch(devices_.setup, view);
  if (current_ == nullptr) {
    commands_enabled_ = false;
    view.ShowErrorBox(kControllerNotFound);
    if (Ended()) return closed;
    LogNoController(view);
    // A controller that came while the box was up has enabled them already.
    if (!commands_enabled_) view.EnableCommands(false);
  } else {
    LogControllerSetup(devices_.setup, current_->ButtonCount(), view);
  }
  return {Ended() ? Outcome::Closed : Outcome::Started};
}

bool Session::Store(std::string_view name, std::string_view text) {
  if (!settings_writable_) return true;  // the damaged file stays as it is
  return ports_.settings.Store(name, text);
}

bool Session::RelayTicking() const {
  return bound_ && !stopped_ && !closed_ && capture_.CurrentMode() != Capture::Mode::ControllerButton;
}

void Session::SyncTimers() {
  const bool live = !stopped_ && !closed_;
  const bool ticking = RelayTicking();
  if (!ticking) relay_.CancelAwaitedRelease();
  if (ticking && !relay_was_ticking_ && current_ != nullptr) {
    // What the controller saw while the relay did not read (unbound, a
    // capture) must not be replayed as presses: read it away now. What is
    // held is evaluated at the next read, as before.
    current_->Read();
  }
  relay_was_ticking_ = ticking;
  ports_.timers.SetRunning(SessionTimer::Relay, ticking);
  ports_.timers.SetRunning(SessionTimer::ControllerCapture,
                           live && capture_.CurrentMode() == Capture::Mode::ControllerButton);
  ports_.timers.SetRunning(SessionTimer::KeyCapture, live && capture_.CurrentMode() == Capture::Mode::KeyOrMouse);
  SyncControllerWake();
}

void Session::FollowGate() {
  // A controller that goes for a moment (a pad asleep) leaves the gate armed:
  // the microphone stays shut until one is back and its button held.
  const bool armed = gate_on_ && bound_ && !Ended() && controller_seen_;
  const bool was_open = gate_.Open();
  gate_.Follow(armed, relay_.Held());
  if (gate_.Open() != was_open) ports_.view.ShowMicrophoneOpen(gate_.Open());
}

void Session::ReleaseRelay() {
  relay_.ReleaseHeld(sounds_on_);
  FollowGate();
}

void Session::SyncControllerWake() { ports_.wake.Watch(RelayTicking() ? current_ : nullptr); }

void Session::ToggleBound() {
  if (bound_) {
    bound_ = false;
    SyncTimers();
    // Unlike a plain stop, what the relay holds goes up now: no key is left
    // down until the next "Bind", and the microphone closes and is given back.
    ReleaseRelay();
    ports_.view.ShowBound(false);
    ports_.view.AppendLine("* " + ports_.clock.TimeOfDayText() + "- Engine stoped..");
  } else {
    bound_ = true;
    SyncTimers();
    FollowGate();
    ports_.view.ShowBound(true);
    ports_.view.AppendLine("* " + ports_.clock.TimeOfDayText() + "- Starting engine..");
  }
}

void Session::CaptureControllerButton() {
  if (closed_) return;
  ReleaseRelay();
  capture_.Start(Capture::Mode::ControllerButton);
  SyncTimers();
}

void Session::CaptureKeyOrMouseButton() {
  if (closed_) return;
  capture_.Start(Capture::Mode::KeyOrMouse);
  SyncTimers();
}

void Session::EndCapture() {
  capture_.End();
  SyncTimers();
  ports_.view.HidePrompt();
}

void Session::CancelCapture() { EndCapture(); }

void Session::ChooseSounds(bool enabled) {
  sounds_on_ = enabled;
  if (!Store(setting::kSounds, enabled ? kSoundsOn : kSoundsOff)) {
    ports_.view.ShowFailure(StoreFailedText(setting::kSounds));
  }
}

void Session::ChooseMicrophoneGate(bool on) {
  if (Ended()) return;
  gate_on_ = on;
  // The microphone first: a store that fails shows a modal box.
  FollowGate();
  ports_.view.ShowMicrophoneGate(on);
  if (!Store(setting::kMicrophoneGate, on ? kGateOn : kGateOff)) {
    ports_.view.ShowFailure(StoreFailedText(setting::kMicrophoneGate));
  }
}

void Session::OnTimer(SessionTimer timer) {
  if (stopped_ || closed_) return;
  switch (timer) {
    case SessionTimer::Relay: RelayTick(); break;
    case SessionTimer::ControllerCapture: ControllerCaptureTick(); break;
    case SessionTimer::KeyCapture: KeyCaptureTick(); break;
  }
}

void Session::OnControllerActivity() {
  if (stopped_ || closed_) return;
  RelayTick();
}

void Session::RelayTick() {
  if (!RelayTicking() || current_ == nullptr) return;
  const ControllerRead read = current_->Read();
  SyncControllerWake();
  if (read.status == ControllerRead::Status::ReadFailed) ports_.view.AppendLine("Error: failed to get state");
  relay_.OnRead(read, binding_.ControllerButton(), binding_.Target(), sounds_on_);
  if (read.gone) DropGoneControllers({current_});
  FollowGate();
}

void Session::ControllerCaptureTick() {
  if (capture_.CurrentMode() != Capture::Mode::ControllerButton || devices_.controllers.empty()) return;
  // Every controller is listened to; the first whose read asks for a step
  // takes it. The step is carried out after the loop: a box it shows lets
  // the session be called again, which may change the list.
  Capture::ButtonStep step;
  Controller* from = nullptr;
  std::vector<const Controller*> gone;
  for (const auto& controller : devices_.controllers) {
    const ControllerRead read = controller->Read();
    if (read.gone) {
      gone.push_back(controller.get());
      continue;
    }
    step = capture_.OnControllerRead(read);
    if (step.action != Capture::ButtonStep::Action::None) {
      from = controller.get();
      break;
    }
  }
  SyncControllerWake();
  DropGoneControllers(gone);
  switch (step.action) {
    case Capture::ButtonStep::Action::None: return;
    case Capture::ButtonStep::Action::OpenPrompt: ports_.view.ShowPrompt(kControllerPrompt); return;
    case Capture::ButtonStep::Action::ReadFailed:
      ports_.view.AppendLine("Error: failed getting state");
      EndCapture();
      return;
    case Capture::ButtonStep::Action::Bind: BindControllerButton(step.button, *from); return;
  }
}

void Session::BindControllerButton(int button, Controller& from) {
  binding_.SetControllerButton(button);
  // The label shows the button in force for the run, stored or not.
  ports_.view.ShowControllerButtonLabel(ControllerButtonLabel(binding_.ControllerButtonText()));
  remembered_ = from.Identity();
  if (&from != current_) {
    // The capture let go of what the relay held; the pressed controller is
    // the one read from now on.
    current_ = &from;
    SyncControllerWake();
    LogControllerSelected(ports_.clock.TimeOfDayText(), from.Identity().name, ports_.view);
  }
  const bool stored = Store(setting::kControllerButton, binding_.ControllerButtonText());
  const bool stored_controller = stored && Store(setting::kController, ControllerIdentityText(*remembered_));
  EndCapture();
  if (!stored) {
    ports_.view.ShowFailure(StoreFailedText(setting::kControllerButton));
  } else if (!stored_controller) {
    ports_.view.ShowFailure(StoreFailedText(setting::kController));
  }
}

void Session::OnControllersChanged() {
  if (Ended()) return;
  std::vector<const Controller*> gone;
  for (const auto& controller : devices_.controllers) {
    if (!controller->Present()) gone.push_back(controller.get());
  }
  // The gone ones first: a pad that came back may sit on the node it had.
  for (const Controller* controller : gone) DropController(controller);
  for (auto& arrived : ports_.devices.TakeArrivedControllers()) devices_.controllers.push_back(std::move(arrived));
  ChooseController();
}

void Session::DropGoneControllers(const std::vector<const Controller*>& gone) {
  for (const Controller* controller : gone) DropController(controller);
  ChooseController();
}

void Session::DropController(const Controller* gone) {
  if (gone == current_) {
    // No key stays down for a controller that went: its press goes up now,
    // and the microphone with it.
    relay_.ReleaseHeld(sounds_on_);
    LogControllerLost(ports_.clock.TimeOfDayText(), current_->Identity().name, ports_.view);
    current_ = nullptr;
    SyncControllerWake();  // before it is destroyed
    FollowGate();
  }
  std::erase_if(devices_.controllers, [gone](const auto& controller) { return controller.get() == gone; });
}

void Session::ChooseController() {
  std::optional<std::size_t> in_use;
  for (std::size_t i = 0; i < devices_.controllers.size(); ++i) {
    if (devices_.controllers[i].get() == current_) in_use = i;
  }
  const std::optional<std::size_t> chosen = core::ChooseController(Identities(devices_.controllers), remembered_, in_use);
  Controller* next = chosen ? devices_.controllers[*chosen].get() : nullptr;
  if (next == current_) return;
  // A press made through the controller read until now goes up with it.
  relay_.ReleaseHeld(sounds_on_);
  current_ = next;
  if (next != nullptr) controller_seen_ = true;
  FollowGate();
  if (next != nullptr && RelayTicking()) {
    // What it saw before it was the one read is not replayed, and a button
    // held through the change presses nothing.
    next->Read();
    relay_.AwaitRelease();
  }
  SyncControllerWake();
  if (next == nullptr) return;
  LogControllerFound(ports_.clock.TimeOfDayText(), next->Identity().name, ports_.view);
  if (!commands_enabled_) {
    commands_enabled_ = true;
    ports_.view.EnableCommands(true);
  }
}

void Session::KeyCaptureTick() {
  if (capture_.CurrentMode() != Capture::Mode::KeyOrMouse) return;
  const HeldInput held = devices_.keyboard_and_mouse ? devices_.keyboard_and_mouse->Read() : HeldInput{};
  const Capture::KeyStep step = capture_.OnHeldInput(held);
  if (step.open_prompt) {
    ports_.view.ShowPrompt(kKeyPrompt);
    return;
  }
  if (!step.Binds()) return;
  SyncTimers();  // the capture has ended; the prompt stays up until bound
  if (step.key_code && !BindKey(*step.key_code)) return;
  for (const auto& button : step.mouse_buttons) {
    if (button && !BindMouseButton(*button)) return;
  }
}

bool Session::BindKey(std::uint8_t code) {
  ports_.view.ShowKeyLabel(KeyLabel(KeyCodeText(code)));
  const Binding::Applied applied = binding_.SetKey(code);
  return FinishKeyBinding(applied, kKeyNotSupported, kKeyboardDevice, setting::kKeyboardKey, binding_.KeyText());
}

bool Session::BindMouseButton(MouseButton button) {
  ports_.view.ShowKeyLabel(MouseButtonLabel(MouseButtonText(button)));
  const Binding::Applied applied = binding_.SetMouseButton(button);
  return FinishKeyBinding(applied, kMouseButtonNotSupported, kMouseDevice, setting::kMouseButton,
                          binding_.MouseText());
}

bool Session::FinishKeyBinding(Binding::Applied applied, std::string_view unsupported_text, std::string_view device,
                               std::string_view value_name, const std::string& text) {
  if (applied == Binding::Applied::Unsupported) {
    ports_.view.ShowErrorBox(unsupported_text);
    if (Ended()) return false;  // ended while the box was up: write nothing more
  }
  for (const auto& [name, value] : {std::pair{setting::kTargetDevice, device}, std::pair{value_name, std::string_view(text)}}) {
    if (!Store(name, value)) {
      ports_.view.HidePrompt();
      ports_.view.ShowFailure(StoreFailedText(name));
      return false;
    }
  }
  ports_.view.HidePrompt();
  return true;
}

void Session::Close() {
  if (closed_) return;
  const bool ticking = RelayTicking();
  if (ticking) ToggleBound();  // "Unbind", with its line
  closed_ = true;
  capture_.End();
  SyncTimers();
  ports_.view.HidePrompt();
  // A press outstanding while the relay was paused (a capture) goes up too,
  // and the microphone is given back.
  ReleaseRelay();
  // Without a controller nothing was set up to release.
  current_ = nullptr;
  if (controller_seen_ || !devices_.controllers.empty()) devices_ = StartedDevices{};
}

void Session::EndAtSessionEnd() {
  stopped_ = true;
  SyncTimers();
  ReleaseRelay();
}

void Session::ReleaseHeld() { ReleaseRelay(); }

}  // namespace pivrel::core
