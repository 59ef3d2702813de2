// A started session: "Bind"/"Unbind", the relay on its timer, the two
// captures, the sounds switch, and the ways a run ends.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "CorePrinters.h"
#include "SessionRig.h"

namespace pivrel::core::test {
namespace {

using Status = ControllerRead::Status;

const std::string kStopped = "line: * 14:05:09- Engine stoped..";
const std::string kControllerPrompt = "prompt: Please press a joystick button !";
const std::string kKeyPrompt = "prompt:          Please press a key !";

// Started with button 3 bound to left Ctrl, sounds on, the relay bound.
class BoundSession : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.StartWith(CtrlOnButton3());
    ASSERT_EQ(rig_.start.outcome, Session::StartResult::Outcome::Started);
    rig_.session.ToggleBound();
    rig_.ClearRecords();
  }

  // Holds button 3 and lets the relay press it.
  void PressBound() {
    rig_.Pad().Hold({3});
    ASSERT_TRUE(rig_.Tick(SessionTimer::Relay));
    ASSERT_EQ(*rig_.output_log, kCtrlDown);
    rig_.output_log->clear();
  }

  SessionRig rig_;
  Session& session_ = rig_.session;
};

TEST(Session, BindAndUnbindWriteTimedLinesAndSwitchTheRelay) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3());
  rig.session.ToggleBound();
  EXPECT_EQ(rig.view.journal, (Lines{"bound: yes", "line: * 14:05:09- Starting engine.."}));
  EXPECT_TRUE(rig.session.Bound());
  EXPECT_EQ(rig.timers.Running(), "relay");

  rig.ClearRecords();
  rig.clock.time = "9:00:01 PM";
  rig.session.ToggleBound();
  EXPECT_EQ(rig.view.journal, (Lines{"bound: no", "line: * 9:00:01 PM- Engine stoped.."}));
  EXPECT_FALSE(rig.session.Bound());
  EXPECT_EQ(rig.timers.Running(), "none");
  EXPECT_TRUE(rig.output_log->empty());
}

TEST_F(BoundSession, RelayTicksPressAndRelease) {
  rig_.Pad().Hold({0, 3, 12});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlDown);
  rig_.output_log->clear();
  rig_.Pad().Hold({3});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig_.output_log->empty());
  rig_.Pad().Hold({12});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
  EXPECT_TRUE(rig_.view.journal.empty());
}

// What both arrive between two reads still reaches the output, in order,
// whether the read comes from a tick or from the controller waking the relay.
TEST_F(BoundSession, EdgesBetweenTwoReadsAreNotLost) {
  const std::function<void()> reads[] = {[&] { rig_.Tick(SessionTimer::Relay); },
                                         [&] { session_.OnControllerActivity(); }};
  for (const auto& read : reads) {
    rig_.Pad().Tap(3);
    read();
    Lines tap = kCtrlDown;
    tap.insert(tap.end(), kCtrlUp.begin(), kCtrlUp.end());
    EXPECT_EQ(*rig_.output_log, tap);
    EXPECT_FALSE(session_.RelayHeld());
    rig_.output_log->clear();

    PressBound();
    rig_.Pad().Hold({});
    rig_.Pad().Hold({3});
    read();
    Lines again = kCtrlUp;
    again.insert(again.end(), kCtrlDown.begin(), kCtrlDown.end());
    EXPECT_EQ(*rig_.output_log, again);
    EXPECT_TRUE(session_.RelayHeld());
    rig_.Pad().Hold({});
    read();
    rig_.output_log->clear();
  }
}

// Presses made while the relay did not read are not replayed when it reads
// again: only what is held then counts.
TEST_F(BoundSession, EdgesFromBeforeTheRelayTickedAreNotReplayed) {
  struct Case {
    const char* name;
    std::function<void(Session&)> pause, resume;
  };
  const Case cases[] = {
      {"unbound", [](Session& s) { s.ToggleBound(); }, [](Session& s) { s.ToggleBound(); }},
      {"capturing a controller button", [](Session& s) { s.CaptureControllerButton(); },
       [](Session& s) { s.CancelCapture(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.pause(session_);
    rig_.Pad().Tap(3);
    c.resume(session_);
    rig_.output_log->clear();
    rig_.Tick(SessionTimer::Relay);
    EXPECT_TRUE(rig_.output_log->empty());
    // The next tap counts again.
    rig_.Pad().Tap(3);
    session_.OnControllerActivity();
    EXPECT_EQ(rig_.output_log->size(), 4u);
  }
}

// The session asks to be woken by its controller exactly while the relay
// ticks, and a wake then evaluates at once, as a tick does.
TEST(Session, TheControllerWakesTheRelayOnlyWhileItTicks) {
  struct Case {
    const char* name;
    bool controller = true;
    std::function<void(Session&)> to_state;
    bool woken;
  };
  const auto bind = [](Session& s) { s.ToggleBound(); };
  const Case cases[] = {
      {"not bound", true, [](Session&) {}, false},
      {"bound", true, bind, true},
      {"bound, capturing a controller button", true,
       [&](Session& s) {
         bind(s);
         s.CaptureControllerButton();
       },
       false},
      {"bound, the controller capture cancelled", true,
       [&](Session& s) {
         bind(s);
         s.CaptureControllerButton();
         s.CancelCapture();
       },
       true},
      {"bound, capturing a key", true,
       [&](Session& s) {
         bind(s);
         s.CaptureKeyOrMouseButton();
       },
       true},
      {"bound, then unbound", true,
       [&](Session& s) {
         bind(s);
         s.ToggleBound();
       },
       false},
      {"bound, then closed", true,
       [&](Session& s) {
         bind(s);
         s.Close();
       },
       false},
      {"bound, then the session ended", true,
       [&](Session& s) {
         bind(s);
         s.EndAtSessionEnd();
       },
       false},
      {"bound without a controller", false, bind, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.devices.controller_present = c.controller;
    rig.StartWith(CtrlOnButton3());
    c.to_state(rig.session);
    EXPECT_EQ(rig.wake.watched != nullptr, c.woken);
    rig.ClearRecords();
    rig.Pad().Hold({3});
    rig.session.OnControllerActivity();
    EXPECT_EQ(*rig.output_log, c.woken ? kCtrlDown : Lines{});
  }
}

TEST_F(BoundSession, FailedReadsChangeNothingButTheirLine) {
  PressBound();
  rig_.Pad().Hold({});
  rig_.Pad().queued = {Status::ReadFailed, Status::NotReading, Status::ReadFailed};
  for (int i = 0; i < 3; ++i) rig_.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig_.output_log->empty());  // the release waits for a read
  EXPECT_EQ(rig_.view.lines, (Lines{"Error: failed to get state", "Error: failed to get state"}));
  EXPECT_TRUE(session_.RelayHeld());
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
}

TEST(Session, AControllerThatIsGoneReleasesTheHeldPressAndIsLetGo) {
  struct Case {
    const char* name;
    std::optional<Status> last_read;  // what the read that finds it gone answers
    Lines lines;
  };
  const std::string lost = "* 14:05:09- Joystick lost: Scripted Pad";
  const Case cases[] = {
      {"gone between reads", std::nullopt, {lost}},
      {"gone during a read", Status::ReadFailed, {"Error: failed to get state", lost}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.StartWith(CtrlOnButton3());
    rig.session.ToggleBound();
    rig.Pad().Hold({3});
    rig.Tick(SessionTimer::Relay);
    rig.ClearRecords();
    rig.Pad().gone = true;  // the button stays "down" in the script: only the loss ends the press
    if (c.last_read) rig.Pad().queued = {*c.last_read};
    rig.Tick(SessionTimer::Relay);
    EXPECT_EQ(*rig.output_log, kCtrlUp);
    EXPECT_EQ(rig.view.lines, c.lines);
    EXPECT_FALSE(rig.session.RelayHeld());
    EXPECT_FALSE(rig.session.ControllerPresent());
    EXPECT_TRUE(rig.Pad().released);
    rig.output_log->clear();
    rig.Tick(SessionTimer::Relay);
    EXPECT_TRUE(rig.output_log->empty());
  }
}

TEST_F(BoundSession, UnbindWhileHeldReleasesAtOnce) {
  PressBound();
  session_.ToggleBound();
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
  EXPECT_EQ(rig_.view.journal, (Lines{"bound: no", kStopped}));
  // Bound again with the button up: no second release.
  rig_.output_log->clear();
  rig_.Pad().Hold({});
  session_.ToggleBound();
  rig_.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig_.output_log->empty());
}

// The toggle follows the one bound flag, also while a controller-button
// capture holds the relay off: "Unbind" then unbinds, and the relay stays off
// when the capture ends.
TEST_F(BoundSession, UnbindDuringAControllerCaptureUnbinds) {
  session_.CaptureControllerButton();
  session_.ToggleBound();
  EXPECT_FALSE(session_.Bound());
  EXPECT_EQ(rig_.view.journal, (Lines{"bound: no", kStopped}));
  session_.CancelCapture();
  EXPECT_EQ(rig_.timers.Running(), "none");
}

TEST_F(BoundSession, SoundsSwitchIsStoredAndUsedAtTheNextEmission) {
  session_.ChooseSounds(false);
  EXPECT_EQ(rig_.settings.stores, (Stores{{"Sound", "false"}}));
  rig_.Pad().Hold({3});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, (Lines{"press key 1d"}));

  // A refused store is shown once; the switch works for the rest of the run.
  rig_.settings.refused = {"Sound"};
  session_.ChooseSounds(true);
  EXPECT_EQ(rig_.view.failures, Lines{"Failed to set data for 'Sound'"});
  EXPECT_TRUE(session_.SoundsOn());
  rig_.output_log->clear();
  rig_.Pad().Hold({});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
}

// Which timers run during and after a controller capture, for each way it
// ends: the relay pauses for it and comes back only when bound.
TEST(Session, TimersAroundAControllerCapture) {
  enum class End { Bound, ReadFailed, Cancelled };
  struct Case {
    const char* name;
    bool bound;
    End end;
    std::string after;
  };
  const Case cases[] = {
      {"bound, a button bound", true, End::Bound, "relay"},
      {"bound, the read failed", true, End::ReadFailed, "relay"},
      {"bound, Esc", true, End::Cancelled, "relay"},
      {"not bound, a button bound", false, End::Bound, "none"},
      {"not bound, the read failed", false, End::ReadFailed, "none"},
      {"not bound, Esc", false, End::Cancelled, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.StartWith(CtrlOnButton3());
    if (c.bound) rig.session.ToggleBound();
    rig.ClearRecords();

    rig.session.CaptureControllerButton();
    EXPECT_EQ(rig.timers.Running(), "controller capture");
    EXPECT_EQ(rig.session.CaptureMode(), Capture::Mode::ControllerButton);
    rig.Tick(SessionTimer::ControllerCapture);
    EXPECT_EQ(rig.view.prompt, "Please press a joystick button !");

    switch (c.end) {
      case End::Bound:
        rig.Pad().Hold({7});
        rig.Tick(SessionTimer::ControllerCapture);
        break;
      case End::ReadFailed:
        rig.Pad().Hold({7});
        rig.Pad().queued = {Status::ReadFailed};
        rig.Tick(SessionTimer::ControllerCapture);
        EXPECT_EQ(rig.view.lines, Lines{"Error: failed getting state"});
        break;
      case End::Cancelled: rig.session.CancelCapture(); break;
    }
    EXPECT_EQ(rig.timers.Running(), c.after);
    EXPECT_EQ(rig.session.CaptureMode(), Capture::Mode::Idle);
    EXPECT_EQ(rig.view.prompt, std::nullopt);
    EXPECT_EQ(rig.session.Bound(), c.bound);
    EXPECT_EQ(rig.settings.stores,
              (c.end == End::Bound ? Stores{{"Jbutton", "07"}, {"Controller", kScriptedPadText}} : Stores{}));
    EXPECT_EQ(rig.session.CurrentBinding().ControllerButton(), c.end == End::Bound ? 7 : 3);
  }
}

TEST_F(BoundSession, ControllerCaptureBindsTheLowestButtonAfterThePromptIsUp) {
  PressBound();
  session_.CaptureControllerButton();
  // What the relay held goes up as the capture starts.
  EXPECT_EQ(*rig_.output_log, kCtrlUp);

  rig_.Pad().Hold({100, 101});  // held before the prompt, and never bindable
  rig_.Pad().queued = {Status::NotReading};
  rig_.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig_.view.prompt, std::nullopt);  // not being read yet: no prompt
  rig_.Tick(SessionTimer::ControllerCapture);
  rig_.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig_.view.journal, Lines{kControllerPrompt});
  EXPECT_TRUE(rig_.settings.stores.empty());

  rig_.Pad().Hold({7, 5, 100});
  rig_.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig_.view.journal, (Lines{kControllerPrompt, "joy label: Joy 05", "prompt closed"}));
  EXPECT_EQ(rig_.settings.stores, (Stores{{"Jbutton", "05"}, {"Controller", kScriptedPadText}}));
  EXPECT_EQ(rig_.timers.Running(), "relay");

  // The relay now answers button 5, and no longer 3.
  rig_.output_log->clear();
  rig_.Pad().Hold({3});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig_.output_log->empty());
  rig_.Pad().Hold({5});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlDown);
}

TEST_F(BoundSession, KeyCaptureKeepsTheRelayRunning) {
  session_.CaptureKeyOrMouseButton();
  EXPECT_EQ(rig_.timers.Running(), "relay, key capture");
  rig_.Tick(SessionTimer::KeyCapture);
  EXPECT_EQ(rig_.view.journal, Lines{kKeyPrompt});

  // The relay presses and releases while the prompt is up.
  PressBound();
  rig_.Pad().Hold({});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlUp);

  rig_.KeysAndMouse().HoldKeys({0x1e});
  rig_.Tick(SessionTimer::KeyCapture);
  EXPECT_EQ(rig_.timers.Running(), "relay");
  EXPECT_EQ(rig_.view.prompt, std::nullopt);
}

TEST_F(BoundSession, ANewKeyWhileHeldGetsNoReleaseThePressedOneDoes) {
  PressBound();
  session_.CaptureKeyOrMouseButton();
  rig_.Tick(SessionTimer::KeyCapture);
  rig_.KeysAndMouse().HoldKeys({0x1e});
  rig_.Tick(SessionTimer::KeyCapture);
  ASSERT_EQ(rig_.view.key_label, "Key 0x1e");

  rig_.Pad().Hold({});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
  rig_.output_log->clear();
  rig_.Pad().Hold({3});
  rig_.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig_.output_log, (Lines{"sound mikestart.wav", "press key 1e"}));
}

TEST(Session, KeyCaptureBindsTheLowestKeyThenEachMouseButton) {
  const std::string kRefusedBox = "box: This key isn\u00B4t supported yet !";
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    Lines journal;  // of the tick that finds the press
    Stores stores;
    std::optional<OutputTarget> target;
  };
  const Case cases[] = {
      {"two keys: the lowest",
       {0x2a, 0x1d},
       {},
       {"key label: Key 0x1d", "prompt closed"},
       {{"Default device", "Keyboard"}, {"Keyboardkey", "0x1d"}},
       KeyboardKey{0x1D, 0x11}},
      {"two mouse buttons: the highest ends bound",
       {},
       {0, 2},
       {"key label: Mouse 00", "prompt closed", "key label: Mouse 02"},
       {{"Default device", "Mouse"}, {"MouseButton", "0"}, {"Default device", "Mouse"}, {"MouseButton", "2"}},
       MouseButton::Middle},
      {"a key and a mouse button: the mouse button wins, the key is stored",
       {0x1e},
       {1},
       {"key label: Key 0x1e", "prompt closed", "key label: Mouse 01"},
       {{"Default device", "Keyboard"}, {"Keyboardkey", "0x1e"}, {"Default device", "Mouse"}, {"MouseButton", "1"}},
       MouseButton::Right},
      {"an unsupported key: said, still stored, the key before stays in force",
       {0x2b},
       {},
       {"key label: Key 0x2b", kRefusedBox, "prompt closed"},
       {{"Default device", "Keyboard"}, {"Keyboardkey", "0x2b"}},
       KeyboardKey{0x1D, 0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.StartWith(CtrlOnButton3());
    rig.session.CaptureKeyOrMouseButton();
    EXPECT_EQ(rig.timers.Running(), "key capture");
    rig.Tick(SessionTimer::KeyCapture);
    EXPECT_EQ(rig.view.journal, Lines{kKeyPrompt});

    rig.ClearRecords();
    rig.KeysAndMouse().HoldKeys(c.keys);
    rig.KeysAndMouse().HoldMouseButtons(c.mouse_buttons);
    rig.Tick(SessionTimer::KeyCapture);
    EXPECT_EQ(rig.view.journal, c.journal);
    EXPECT_EQ(rig.settings.stores, c.stores);
    EXPECT_EQ(rig.session.CurrentBinding().Target(), c.target);
    EXPECT_EQ(rig.timers.Running(), "none");
    EXPECT_FALSE(rig.Tick(SessionTimer::KeyCapture));
  }
}

TEST(Session, EscEndsAKeyCaptureWithoutBinding) {
  for (bool devices_present : {true, false}) {
    SCOPED_TRACE(devices_present ? "keyboard and mouse present" : "no keyboard or mouse");
    SessionRig rig;
    rig.devices.keyboard_and_mouse_present = devices_present;
    rig.StartWith(CtrlOnButton3());
    rig.session.CaptureKeyOrMouseButton();
    rig.Tick(SessionTimer::KeyCapture);
    EXPECT_EQ(rig.view.prompt, "         Please press a key !");
    rig.Tick(SessionTimer::KeyCapture);  // nothing held
    rig.session.CancelCapture();
    EXPECT_EQ(rig.view.prompt, std::nullopt);
    EXPECT_EQ(rig.timers.Running(), "none");
    EXPECT_TRUE(rig.settings.stores.empty());
    EXPECT_EQ(rig.view.journal, (Lines{kKeyPrompt, "prompt closed"}));
    EXPECT_EQ(rig.session.CurrentBinding().KeyText(), "0x1d");
  }
}

// A store that fails during a capture ends it, restores the relay and is
// shown once, with the state already whole when it is shown.
TEST_F(BoundSession, AFailedStoreEndsTheCaptureAndIsShownOnce) {
  struct Case {
    const char* name;
    bool key_capture;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    const char* refused;
    Stores stores;  // accepted before the refusal
    std::string label;
    std::string button_label;  // the binding in force is shown, stored or not
  };
  const Case cases[] = {
      {"controller button", false, {}, {}, "Jbutton", {}, "", "Joy 09"},
      {"key, its device", true, {0x1e}, {1}, "Default device", {}, "Key 0x1e", ""},
      {"key, its code", true, {0x1e}, {1}, "Keyboardkey", {{"Default device", "Keyboard"}}, "Key 0x1e", ""},
      {"two mouse buttons", true, {}, {2, 4}, "MouseButton", {{"Default device", "Mouse"}}, "Mouse 02", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig_.ClearRecords();
    rig_.view.key_label.clear();
    rig_.view.controller_button_label.clear();
    rig_.settings.refused = {c.refused};
    std::string timers_at_failure;
    std::optional<std::string> prompt_at_failure;
    rig_.view.during_failure = [&](std::string_view) {
      timers_at_failure = rig_.timers.Running();
      prompt_at_failure = rig_.view.prompt;
    };

    const SessionTimer timer = c.key_capture ? SessionTimer::KeyCapture : SessionTimer::ControllerCapture;
    c.key_capture ? session_.CaptureKeyOrMouseButton() : session_.CaptureControllerButton();
    rig_.Tick(timer);
    rig_.Pad().Hold({9});
    rig_.KeysAndMouse().HoldKeys(c.keys);
    rig_.KeysAndMouse().HoldMouseButtons(c.mouse_buttons);
    for (int i = 0; i < 4; ++i) {
      rig_.Tick(timer);  // still held: no second try, no second failure
      rig_.Tick(SessionTimer::Relay);
    }

    EXPECT_EQ(rig_.view.failures, Lines{"Failed to set data for '" + std::string(c.refused) + "'"});
    EXPECT_EQ(timers_at_failure, "relay");
    EXPECT_EQ(prompt_at_failure, std::nullopt);
    EXPECT_EQ(rig_.timers.Running(), "relay");
    EXPECT_EQ(session_.CaptureMode(), Capture::Mode::Idle);
    EXPECT_EQ(rig_.settings.stores, c.stores);
    EXPECT_EQ(rig_.view.key_label, c.label);
    EXPECT_EQ(rig_.view.controller_button_label, c.button_label);
    rig_.KeysAndMouse().ReleaseAll();
  }
}

TEST(Session, CloseUnbindsReleasesAndStopsEverything) {
  struct Case {
    const char* name;
    bool controller = true;
    std::function<void(SessionRig&)> before;
    Lines journal;  // of the close
    Lines output;
    bool devices_released;
  };
  const auto bind = [](SessionRig& r) { r.session.ToggleBound(); };
  const auto bind_and_hold = [](SessionRig& r) {
    r.session.ToggleBound();
    r.Pad().Hold({3});
    r.Tick(SessionTimer::Relay);
  };
  const Case cases[] = {
      {"bound, the bound button held", true, bind_and_hold, {"bound: no", kStopped}, kCtrlUp, true},
      {"bound", true, bind, {"bound: no", kStopped}, {}, true},
      {"not bound", true, nullptr, {}, {}, true},
      {"bound, during a controller capture: the relay is paused, no line",
       true,
       [&](SessionRig& r) {
         bind_and_hold(r);
         r.session.CaptureControllerButton();
         r.Tick(SessionTimer::ControllerCapture);
       },
       {"prompt closed"},
       {},
       true},
      {"bound and held, during a key capture",
       true,
       [&](SessionRig& r) {
         bind_and_hold(r);
         r.session.CaptureKeyOrMouseButton();
         r.Tick(SessionTimer::KeyCapture);
       },
       {"bound: no", kStopped, "prompt closed"},
       kCtrlUp,
       true},
      {"no controller: nothing was set up to release", false, nullptr, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.devices.controller_present = c.controller;
    rig.StartWith(CtrlOnButton3());
    if (c.before) c.before(rig);
    rig.ClearRecords();

    rig.session.Close();
    EXPECT_EQ(rig.view.journal, c.journal);
    EXPECT_EQ(*rig.output_log, c.output);
    EXPECT_FALSE(rig.session.RelayHeld());
    EXPECT_EQ(rig.timers.Running(), "none");
    EXPECT_EQ(rig.Pad().released, c.devices_released && c.controller);
    EXPECT_EQ(rig.KeysAndMouse().released, c.devices_released);
    EXPECT_TRUE(rig.settings.stores.empty());

    // Once: a second close, late ticks and commands do nothing.
    const int reads = rig.Pad().reads;
    rig.session.Close();
    rig.session.OnTimer(SessionTimer::Relay);
    rig.session.OnTimer(SessionTimer::ControllerCapture);
    rig.session.OnTimer(SessionTimer::KeyCapture);
    rig.session.CaptureControllerButton();
    rig.session.CaptureKeyOrMouseButton();
    EXPECT_EQ(rig.view.journal, c.journal);
    EXPECT_EQ(rig.Pad().reads, reads);
    EXPECT_EQ(rig.timers.Running(), "none");
  }
}

TEST_F(BoundSession, CloseWhileAKeyCaptureBoxIsUpStoresNothing) {
  session_.CaptureKeyOrMouseButton();
  rig_.Tick(SessionTimer::KeyCapture);
  rig_.view.during_error_box = [&](std::string_view) { session_.Close(); };
  rig_.KeysAndMouse().HoldKeys({0x2b});
  rig_.KeysAndMouse().HoldMouseButtons({1});
  rig_.Tick(SessionTimer::KeyCapture);
  // Nothing shown after the close's own steps: neither the key's storing
  // nor the mouse button held with it.
  EXPECT_EQ(rig_.view.journal, (Lines{kKeyPrompt, "key label: Key 0x2b", "box: This key isn\u00B4t supported yet !",
                                      "bound: no", kStopped, "prompt closed"}));
  EXPECT_TRUE(rig_.settings.stores.empty());
  EXPECT_TRUE(rig_.Pad().released);
}

TEST_F(BoundSession, SessionEndStopsAndReleasesWithoutALine) {
  PressBound();
  session_.CaptureKeyOrMouseButton();
  rig_.Tick(SessionTimer::KeyCapture);
  rig_.ClearRecords();
  session_.EndAtSessionEnd();
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
  EXPECT_TRUE(rig_.view.journal.empty());
  EXPECT_EQ(rig_.timers.Running(), "none");
  // Ticks already on their way are ignored.
  const int reads = rig_.Pad().reads;
  rig_.KeysAndMouse().HoldKeys({0x1e});
  session_.OnTimer(SessionTimer::Relay);
  session_.OnTimer(SessionTimer::KeyCapture);
  EXPECT_EQ(rig_.Pad().reads, reads);
  EXPECT_TRUE(rig_.settings.stores.empty());

  // A close after it has no relay to unbind, but still lets the devices go.
  session_.Close();
  EXPECT_EQ(rig_.view.journal, Lines{"prompt closed"});
  EXPECT_TRUE(rig_.Pad().released);
}

TEST_F(BoundSession, ReleaseHeldLetsGoAndKeepsTheRelayBound) {
  PressBound();
  session_.ReleaseHeld();
  EXPECT_EQ(*rig_.output_log, kCtrlUp);
  EXPECT_TRUE(rig_.view.journal.empty());
  EXPECT_EQ(rig_.timers.Running(), "relay");
  EXPECT_TRUE(session_.Bound());
}

}  // namespace
}  // namespace pivrel::core::test
