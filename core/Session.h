// One run of the program, free of any window system: the binding, the relay,
// the capture, the one "bound" flag, the sounds switch, the microphone gate
// and the settings,
// driven by the user's commands and the three timers, talking to the world
// only through the ports it is given.
//
// Everything runs on the user-interface thread. A modal box shown through
// the view lets timers tick and clicks arrive, so the session may be called
// again from inside one of its own calls; each call leaves the state whole
// before it shows a box.
#pragma once

#include <optional>
#include <string>

#include "core/Binding.h"
#include "core/Capture.h"
#include "core/MicrophoneGate.h"
#include "core/Relay.h"
#include "core/ports/ControllerWake.h"
#include "core/ports/InputDevices.h"
#include "core/ports/Microphone.h"
#include "core/ports/Output.h"
#include "core/ports/SessionView.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"

namespace pivrel::core {

// Everything must outlive the session.
struct SessionPorts {
  SessionView& view;
  SessionTimers& timers;
  Clock& clock;
  InputDevices& devices;
  Output& output;
  Sound& sound;
  SettingsBackend& settings;
  Microphone& microphone;
  ControllerWake& wake;
};

class Session {
 public:
  explicit Session(SessionPorts ports);

  struct StartResult {
    enum class Outcome {
      Started,
      Closed,  // Close() or EndAtSessionEnd() came while a box of the start was up
    };
    Outcome outcome = Outcome::Started;
  };

  // Loads the settings (showing the binding, applying it, storing "Sound"
  // when its text is neither "true" nor "false"), then brings the devices
  // up with their task monitor lines; without a controller shows "Joystick
  // not found." and disables the commands. No settings problem ends the
  // start: a store that cannot be read or parsed, a value that is no text or
  // no number, a failed store are each shown once, and the run goes on with
  // what could be used. A close or the session's end while one of its boxes
  // is up ends it there: nothing is stored or shown after that box.
  StartResult Start();

  // "Bind" / "Unbind".
  void ToggleBound();
  // "Set Button": what the relay holds goes up, and the relay pauses until
  // the capture ends.
  void CaptureControllerButton();
  // "Set Key": the relay keeps running.
  void CaptureKeyOrMouseButton();
  // Esc in the prompt.
  void CancelCapture();
  // The sounds switch chosen by the user; stores "Sound".
  void ChooseSounds(bool enabled);
  // The tray's "Microphone gate" switched by the user; stores it. Armed
  // while on and bound: the source is muted except while the bound button is
  // held. Off gives the source its state from before arming back.
  void ChooseMicrophoneGate(bool on);

  void OnTimer(SessionTimer timer);
  // The controller being watched (see SyncControllerWake) has something new
  // to read: while the relay ticks, it evaluates now, as at a relay tick.
  // Anything else does nothing.
  void OnControllerActivity();

  // Controllers may have come or gone (the platform noticed a change): the
  // gone ones are let go (a press made through the one in use goes up at
  // once), the new ones taken, and the controller to read chosen again: the
  // one "Set Button" bound when present, else the one in use, else the first.
  // Each change of the controller in use writes one line naming it.
  void OnControllersChanged();

  // Closing the main window: "Unbind" when the relay is ticking, the release
  // of anything held, the devices released. Once; later calls do nothing.
  void Close();
  // The desktop session ends or a quit signal came: the timers stop and what
  // is held goes up, without a log line.
  void EndAtSessionEnd();
  // The desktop session may end: let go of what is held, nothing more.
  void ReleaseHeld();

  bool Bound() const { return bound_; }
  bool RelayTicking() const;
  Capture::Mode CaptureMode() const { return capture_.CurrentMode(); }
  bool RelayHeld() const { return relay_.Held(); }
  bool SoundsOn() const { return sounds_on_; }
  bool MicrophoneGateOn() const { return gate_on_; }
  bool MicrophoneGateArmed() const { return gate_.Armed(); }
  bool MicrophoneOpen() const { return gate_.Open(); }
  // A controller is being used.
  bool ControllerPresent() const { return current_ != nullptr; }
  // The controller in use; null when none. Valid until the next call into
  // the session.
  const Controller* CurrentController() const { return current_; }
  const Binding& CurrentBinding() const { return binding_; }

 private:
  // Closed, or the session ended: the run is over.
  bool Ended() const { return closed_ || stopped_; }
  bool Store(std::string_view name, std::string_view text);
  void SyncTimers();
  // Brings the gate to the switch, the "bound" flag and the relay's hold;
  // called after every change of any of them.
  void FollowGate();
  void ReleaseRelay();
  // Tells the wake port which controller to wake for: the session's
  // controller while the relay ticks, none otherwise. SyncTimers calls it,
  // and so does every read of the controller. Whoever gives the session
  // another controller (or none) calls it again before the old one is
  // destroyed and before control returns to the event loop.
  void SyncControllerWake();
  void EndCapture();
  void RelayTick();
  void ControllerCaptureTick();
  void KeyCaptureTick();
  void BindControllerButton(int button, Controller& from);
  // Lets a controller go; the one in use first releases what it holds.
  void DropController(const Controller* gone);
  // Chooses the controller to read among those present.
  void ChooseController();
  void DropGoneControllers(const std::vector<const Controller*>& gone);
  // False when the binding failed and the tick must end.
  bool BindKey(std::uint8_t code);
  bool BindMouseButton(MouseButton button);
  bool FinishKeyBinding(Binding::Applied applied, std::string_view unsupported_text, std::string_view device,
                        std::string_view value_name, const std::string& text);

  SessionPorts ports_;
  Binding binding_;
  Relay relay_;
  Capture capture_;
  MicrophoneGate gate_;
  StartedDevices devices_;
  Controller* current_ = nullptr;  // one of devices_.controllers, or null
  // The controller "Set Button" bound (stored as "Controller").
  std::optional<ControllerIdentity> remembered_;
  bool commands_enabled_ = true;
  bool controller_seen_ = false;  // a controller was used at some time
  bool bound_ = false;
  bool relay_was_ticking_ = false;
  bool sounds_on_ = false;
  bool gate_on_ = false;
  bool settings_writable_ = true;  // false for a settings store that cannot be read or parsed
  bool stopped_ = false;  // the timers never run again
  bool closed_ = false;
};

}  // namespace pivrel::core
