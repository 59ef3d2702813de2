// The microphone gate in the session: armed while switched on and bound,
// open exactly while the bound button is held, closed by every end of a hold
// and given back by every disarm; its switch stored as "Microphone gate".
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorePrinters.h"
#include "SessionRig.h"

namespace pivrel::core::test {
namespace {

// Button 3 to left Ctrl, no sounds (fewer entries), the gate as given.
StoredMap CtrlWithGate(const char* gate) {
  StoredMap stored = CtrlOnButton3(false);
  stored["Microphone gate"] = gate;
  return stored;
}

TEST(MicrophoneGate, ArmsWhileSwitchedOnAndBoundAndOpensOnlyWhileHeld) {
  SessionRig rig;
  rig.StartWith(CtrlWithGate("true"));
  EXPECT_EQ(rig.view.microphone_gate, true);  // shown at start (before ClearRecords' scope)
  EXPECT_TRUE(rig.output_log->empty());       // not armed before "Bind"

  rig.session.ToggleBound();
  EXPECT_EQ(*rig.output_log, (Lines{"mic arm"}));
  rig.output_log->clear();

  rig.Pad().Hold({3});
  rig.Tick(SessionTimer::Relay);
  rig.Tick(SessionTimer::Relay);  // still held: nothing more
  EXPECT_EQ(*rig.output_log, (Lines{"press key 1d", "mic open"}));
  EXPECT_TRUE(rig.view.microphone_open);
  rig.output_log->clear();

  rig.Pad().Hold({});
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, (Lines{"release key 1d", "mic close"}));
  EXPECT_FALSE(rig.view.microphone_open);
  EXPECT_EQ(rig.view.journal, (Lines{"bound: yes", "line: * 14:05:09- Starting engine..", "microphone shown: open",
                                     "microphone shown: closed"}));
}

TEST(MicrophoneGate, MissingOrOtherTextIsOffAndTheRelayIsAsBefore) {
  for (const char* gate : {"", "false", "True", "1"}) {
    SCOPED_TRACE(gate);
    SessionRig rig;
    StoredMap stored = CtrlOnButton3(false);
    if (*gate != '\0') stored["Microphone gate"] = gate;
    rig.StartWith(stored);
    EXPECT_FALSE(rig.session.MicrophoneGateOn());
    rig.session.ToggleBound();
    rig.Pad().Hold({3});
    rig.Tick(SessionTimer::Relay);
    rig.Pad().Hold({});
    rig.Tick(SessionTimer::Relay);
    rig.session.ToggleBound();
    EXPECT_EQ(*rig.output_log, (Lines{"press key 1d", "release key 1d"}));
    EXPECT_TRUE(rig.settings.stores.empty());  // the start writes only "Sound", cleared above
  }
}

TEST(MicrophoneGate, AControllerButtonAloneGatesTheMicrophone) {
  SessionRig rig;
  rig.StartWith({{"Jbutton", "03"}, {"Microphone gate", "true"}});
  rig.session.ToggleBound();
  rig.Pad().Hold({3});
  rig.Tick(SessionTimer::Relay);
  rig.Pad().Hold({});
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, (Lines{"mic arm", "mic open", "mic close"}));
}

TEST(MicrophoneGate, EveryEndOfAHoldClosesAtOnceAndEveryDisarmGivesBack) {
  struct Case {
    const char* end;
    std::function<void(SessionRig&)> act;
    Lines after;
    bool armed_after;
    Lines at_close;  // what a close then still lets go
  };
  const Case cases[] = {
      {"Unbind", [](SessionRig& r) { r.session.ToggleBound(); }, {"release key 1d", "mic close", "mic disarm"}, false, {}},
      // The key is the relay's: it stays down until the button comes up.
      {"gate off", [](SessionRig& r) { r.session.ChooseMicrophoneGate(false); }, {"mic close", "mic disarm"}, false,
       {"release key 1d"}},
      {"close", [](SessionRig& r) { r.session.Close(); }, {"release key 1d", "mic close", "mic disarm"}, false, {}},
      {"quit signal", [](SessionRig& r) { r.session.EndAtSessionEnd(); },
       {"release key 1d", "mic close", "mic disarm"}, false, {}},
      {"log-off may come", [](SessionRig& r) { r.session.ReleaseHeld(); }, {"release key 1d", "mic close"}, true,
       {"mic disarm"}},
      {"controller lost",
       [](SessionRig& r) {
         r.Pad().gone = true;
         r.Tick(SessionTimer::Relay);
       },
       {"release key 1d", "mic close"}, true, {"mic disarm"}},
      {"Set Button", [](SessionRig& r) { r.session.CaptureControllerButton(); }, {"release key 1d", "mic close"}, true,
       {"mic disarm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    SessionRig rig;
    rig.StartWith(CtrlWithGate("true"));
    rig.session.ToggleBound();
    rig.Pad().Hold({3});
    rig.Tick(SessionTimer::Relay);
    ASSERT_EQ(*rig.output_log, (Lines{"mic arm", "press key 1d", "mic open"}));
    rig.output_log->clear();

    c.act(rig);
    EXPECT_EQ(*rig.output_log, c.after);
    EXPECT_EQ(rig.session.MicrophoneGateArmed(), c.armed_after);
    EXPECT_FALSE(rig.session.MicrophoneOpen());
    EXPECT_FALSE(rig.view.microphone_open);

    // Whatever comes later gives nothing twice.
    rig.output_log->clear();
    rig.session.Close();
    EXPECT_EQ(*rig.output_log, c.at_close);
  }
}

TEST(MicrophoneGate, SwitchingIsStoredAndArmsOnlyWhileBound) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3(false));
  EXPECT_EQ(rig.view.microphone_gate, false);

  rig.session.ChooseMicrophoneGate(true);
  EXPECT_TRUE(rig.output_log->empty());  // not bound: nothing to gate yet
  EXPECT_EQ(rig.settings.stores, (Stores{{"Microphone gate", "true"}}));
  EXPECT_EQ(rig.view.microphone_gate, true);

  rig.session.ToggleBound();
  rig.session.ChooseMicrophoneGate(false);
  rig.session.ChooseMicrophoneGate(true);
  EXPECT_EQ(*rig.output_log, (Lines{"mic arm", "mic disarm", "mic arm"}));
  EXPECT_EQ(rig.settings.stores,
            (Stores{{"Microphone gate", "true"}, {"Microphone gate", "false"}, {"Microphone gate", "true"}}));
}

TEST(MicrophoneGate, AStoreThatFailsIsShownAndTheGateFollowsTheChoiceAllTheSame) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3(false));
  rig.settings.refused = {"Microphone gate"};
  rig.session.ToggleBound();
  rig.session.ChooseMicrophoneGate(true);
  EXPECT_EQ(rig.view.failures, (Lines{"Failed to set data for 'Microphone gate'"}));
  EXPECT_EQ(*rig.output_log, (Lines{"mic arm"}));
}

TEST(MicrophoneGate, NoControllerNeverArms) {
  SessionRig rig;
  rig.devices.controller_present = false;
  rig.StartWith(CtrlWithGate("true"));
  rig.session.ToggleBound();  // disabled on screen; the session refuses to gate all the same
  rig.session.Close();
  EXPECT_TRUE(rig.output_log->empty());
}

}  // namespace
}  // namespace pivrel::core::test
