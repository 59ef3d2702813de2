// Controllers that come and go while the session runs, and the controller
// "Set Button" pressed being the one read: which is chosen, the lines, the
// commands, and what the relay presses and releases through each change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorePrinters.h"
#include "SessionRig.h"
#include "core/StoredTexts.h"

namespace pivrel::core::test {
namespace {

using platform::fake::ControllerScript;
using platform::fake::ScriptedInputDevices;

// Two identical pads told apart by their physical paths, and a wheel.
std::shared_ptr<ControllerScript> PadA() { return ScriptedInputDevices::Pad("Wireless Controller", "usb-1/input0"); }
std::shared_ptr<ControllerScript> PadB() { return ScriptedInputDevices::Pad("Wireless Controller", "usb-2/input0"); }

StoredMap RememberingPad(const ControllerScript& pad) {
  StoredMap stored = CtrlOnButton3();
  stored["Controller"] = ControllerIdentityText(pad.identity);
  return stored;
}

// What the relay sends when button 3 goes down on `pad` alone, every pad's
// buttons having been up for a tick before.
Lines PressOn(SessionRig& rig, std::initializer_list<ControllerScript*> pads, ControllerScript& pad) {
  for (ControllerScript* each : pads) each->Hold({});
  rig.Tick(SessionTimer::Relay);
  pad.Hold({3});
  rig.output_log->clear();
  rig.Tick(SessionTimer::Relay);
  Lines out = *rig.output_log;
  pad.Hold({});
  rig.Tick(SessionTimer::Relay);
  return out;
}

TEST(SessionControllers, OneArrivingAfterAStartWithoutAnyIsUsedAndEnablesTheCommands) {
  SessionRig rig;
  rig.devices.controller_present = false;
  rig.StartWith(CtrlOnButton3());
  ASSERT_FALSE(rig.session.ControllerPresent());

  // Nothing came: nothing is said.
  rig.session.OnControllersChanged();
  EXPECT_TRUE(rig.view.journal.empty());

  auto pad = ScriptedInputDevices::Pad("Wireless Controller");
  rig.devices.arriving = {pad};
  rig.session.OnControllersChanged();
  EXPECT_EQ(rig.view.journal, (Lines{"line: * 14:05:09- Joystick found: Wireless Controller", "commands: on"}));
  ASSERT_TRUE(rig.session.ControllerPresent());
  EXPECT_EQ(rig.session.CurrentController()->Identity(), pad->identity);

  // Usable at once: "Bind" with the button held presses at the first tick,
  // as "Bind" always does.
  pad->Hold({3});
  rig.session.ToggleBound();
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, kCtrlDown);

  // A second controller arriving changes nothing and says nothing.
  rig.ClearRecords();
  rig.devices.arriving = {ScriptedInputDevices::Pad("Racing Wheel")};
  rig.session.OnControllersChanged();
  EXPECT_TRUE(rig.view.journal.empty());
  EXPECT_TRUE(rig.output_log->empty());
  EXPECT_EQ(rig.session.CurrentController()->Identity(), pad->identity);

  // Closing lets go of every controller, the late one too.
  rig.session.Close();
  EXPECT_TRUE(pad->released);
}

TEST(SessionControllers, LossReleasesAtOnceAndTheReturnPressesNothingUntilPressedAgain) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3());
  rig.session.ToggleBound();
  ControllerScript& pad = rig.Pad();
  pad.Hold({3});
  rig.Tick(SessionTimer::Relay);
  ASSERT_TRUE(rig.session.RelayHeld());
  rig.ClearRecords();

  // Unplugged while held: the platform says so before any read.
  pad.gone = true;
  rig.session.OnControllersChanged();
  EXPECT_EQ(*rig.output_log, kCtrlUp);
  EXPECT_EQ(rig.view.journal, Lines{"line: * 14:05:09- Joystick lost: Scripted Pad"});
  EXPECT_FALSE(rig.session.ControllerPresent());
  EXPECT_TRUE(pad.released);
  EXPECT_TRUE(rig.session.Bound());  // still bound, with nothing to read
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, kCtrlUp);

  // Back with the button still held: found, and nothing pressed.
  rig.ClearRecords();
  pad.gone = false;
  rig.devices.arriving = {rig.devices.controller};
  rig.session.OnControllersChanged();
  EXPECT_EQ(rig.view.journal, Lines{"line: * 14:05:09- Joystick found: Scripted Pad"});  // commands were on
  for (int tick = 0; tick < 3; ++tick) rig.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig.output_log->empty());
  EXPECT_FALSE(rig.session.RelayHeld());

  // Up, then down again: pressed.
  pad.Hold({});
  rig.Tick(SessionTimer::Relay);
  pad.Hold({3});
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, kCtrlDown);
}

TEST(SessionControllers, AReturnWhileBoundAwaitsTheReleaseOnlyUntilTheRelayStops) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3());
  rig.session.ToggleBound();
  ControllerScript& pad = rig.Pad();
  pad.gone = true;
  rig.session.OnControllersChanged();
  pad.gone = false;
  pad.Hold({3});
  rig.devices.arriving = {rig.devices.controller};
  rig.session.OnControllersChanged();
  rig.Tick(SessionTimer::Relay);
  ASSERT_FALSE(rig.session.RelayHeld());

  // "Unbind" and "Bind" again: the held button presses, as at any "Bind".
  rig.session.ToggleBound();
  rig.session.ToggleBound();
  rig.output_log->clear();
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, kCtrlDown);
}

TEST(SessionControllers, LosingAnotherControllerSaysNothing) {
  SessionRig rig;
  auto wheel = ScriptedInputDevices::Pad("Racing Wheel");
  rig.devices.more_controllers = {wheel};
  rig.StartWith(CtrlOnButton3());
  wheel->gone = true;
  rig.session.OnControllersChanged();
  EXPECT_TRUE(rig.view.journal.empty());
  EXPECT_TRUE(wheel->released);
  EXPECT_EQ(rig.session.CurrentController()->Identity(), rig.Pad().identity);
}

TEST(SessionControllers, WhenTheOneInUseGoesAnotherPresentTakesOver) {
  SessionRig rig;
  auto wheel = ScriptedInputDevices::Pad("Racing Wheel");
  rig.devices.more_controllers = {wheel};
  rig.StartWith(CtrlOnButton3());
  rig.session.ToggleBound();
  rig.ClearRecords();
  wheel->Hold({3});  // held through the change: presses nothing
  rig.Pad().gone = true;
  rig.session.OnControllersChanged();
  EXPECT_EQ(rig.view.lines,
            (Lines{"* 14:05:09- Joystick lost: Scripted Pad", "* 14:05:09- Joystick found: Racing Wheel"}));
  rig.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig.output_log->empty());
  EXPECT_EQ(PressOn(rig, {wheel.get()}, *wheel), kCtrlDown);
}

TEST(SessionControllers, StartChoosesTheRememberedController) {
  struct Case {
    const char* name;
    std::function<std::string(const ControllerScript& a, const ControllerScript& b)> stored;  // "Controller"
    bool b_used;
  };
  const Case cases[] = {
      {"no value: the first found", nullptr, false},
      {"the second remembered", [](const auto&, const auto& b) { return ControllerIdentityText(b.identity); }, true},
      {"the first remembered", [](const auto& a, const auto&) { return ControllerIdentityText(a.identity); }, false},
      {"a text of no controller: the first found", [](const auto&, const auto&) { return std::string("07"); }, false},
      {"a controller not present: the first found",
       [](const auto&, const auto&) { return std::string("0003:1234:5678:0001 \"Other\""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    auto a = PadA();
    auto b = PadB();
    rig.devices.controller = a;
    rig.devices.more_controllers = {b};
    StoredMap stored = CtrlOnButton3();
    if (c.stored) stored["Controller"] = c.stored(*a, *b);
    rig.StartWith(stored);
    ASSERT_EQ(rig.start.outcome, Session::StartResult::Outcome::Started);
    rig.session.ToggleBound();
    ControllerScript& used = c.b_used ? *b : *a;
    ControllerScript& other = c.b_used ? *a : *b;
    // Only the chosen pad's button presses.
    EXPECT_TRUE(PressOn(rig, {a.get(), b.get()}, other).empty());
    EXPECT_EQ(PressOn(rig, {a.get(), b.get()}, used), kCtrlDown);
    EXPECT_TRUE(rig.settings.stores.empty() || rig.settings.stores == (Stores{{"Sound", "true"}}));
  }
}

TEST(SessionControllers, StartWithTheRememberedOneLogsItsButtons) {
  SessionRig rig;
  auto b = PadB();
  b->button_count = 17;
  rig.devices.controller = PadA();
  rig.devices.more_controllers = {b};
  rig.settings.values = RememberingPad(*b);
  rig.session.Start();
  EXPECT_EQ(rig.view.lines.back(), "- 17 joystick buttons available");
}

TEST(SessionControllers, TheRememberedOneArrivingReplacesTheOneInUse) {
  SessionRig rig;
  auto a = PadA();
  auto b = PadB();
  rig.devices.controller = a;
  rig.StartWith(RememberingPad(*b));
  rig.session.ToggleBound();
  a->Hold({3});
  rig.Tick(SessionTimer::Relay);
  ASSERT_TRUE(rig.session.RelayHeld());
  rig.ClearRecords();

  rig.devices.arriving = {b};
  rig.session.OnControllersChanged();
  // What A pressed goes up with the change.
  EXPECT_EQ(*rig.output_log, kCtrlUp);
  EXPECT_EQ(rig.view.lines, Lines{"* 14:05:09- Joystick found: Wireless Controller"});
  EXPECT_EQ(rig.session.CurrentController()->Identity(), b->identity);
  EXPECT_TRUE(PressOn(rig, {a.get(), b.get()}, *a).empty());
  EXPECT_EQ(PressOn(rig, {a.get(), b.get()}, *b), kCtrlDown);

  // B goes: A (same model) takes over; B back: B again.
  rig.ClearRecords();
  b->gone = true;
  rig.session.OnControllersChanged();
  EXPECT_EQ(rig.view.lines, (Lines{"* 14:05:09- Joystick lost: Wireless Controller",
                                   "* 14:05:09- Joystick found: Wireless Controller"}));
  EXPECT_EQ(rig.session.CurrentController()->Identity(), a->identity);
  b->gone = false;
  rig.devices.arriving = {b};
  rig.session.OnControllersChanged();
  EXPECT_EQ(rig.session.CurrentController()->Identity(), b->identity);
}

TEST(SessionControllers, SetButtonBindsThePressedControllerAndRemembersIt) {
  SessionRig rig;
  auto a = PadA();
  auto b = PadB();
  rig.devices.controller = a;
  rig.devices.more_controllers = {b};
  rig.StartWith(CtrlOnButton3());
  rig.session.ToggleBound();
  rig.ClearRecords();

  const int a_reads = a->reads;
  const int b_reads = b->reads;
  rig.session.CaptureControllerButton();
  rig.Tick(SessionTimer::ControllerCapture);  // the prompt
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(a->reads - a_reads, 2);
  EXPECT_EQ(b->reads - b_reads, 1);  // A's read opened the prompt; B is read from the next tick
  b->Hold({6});
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.view.journal,
            (Lines{"prompt: Please press a joystick button !", "joy label: Joy 06",
                   "line: * 14:05:09- Joystick selected: Wireless Controller", "prompt closed"}));
  EXPECT_EQ(rig.settings.stores,
            (Stores{{"Jbutton", "06"}, {"Controller", "0003:045e:028e:0110 \"Wireless Controller\" usb-2/input0"}}));
  EXPECT_EQ(rig.session.CurrentController()->Identity(), b->identity);

  // A's buttons do nothing now; B's bound one presses once it has been up.
  b->Hold({});
  a->Hold({6});
  rig.output_log->clear();
  rig.Tick(SessionTimer::Relay);
  EXPECT_TRUE(rig.output_log->empty());
  b->Hold({6});
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, kCtrlDown);

  // Pressing a button of the one in use says nothing of controllers.
  rig.ClearRecords();
  rig.session.CaptureControllerButton();
  a->Hold({});
  b->Hold({});
  rig.Tick(SessionTimer::ControllerCapture);
  b->Hold({4});
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.view.lines, Lines{});
  EXPECT_EQ(rig.settings.stores.back().first, "Controller");
}

TEST(SessionControllers, ARefusedControllerStoreIsShownAfterTheCapture) {
  SessionRig rig;
  rig.StartWith(CtrlOnButton3());
  rig.settings.refused = {"Controller"};
  rig.session.CaptureControllerButton();
  rig.Tick(SessionTimer::ControllerCapture);
  rig.Pad().Hold({2});
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.view.failures, Lines{"Failed to set data for 'Controller'"});
  EXPECT_EQ(rig.session.CaptureMode(), Capture::Mode::Idle);
  EXPECT_EQ(rig.session.CurrentBinding().ControllerButton(), 2);
}

TEST(SessionControllers, AControllerGoneDuringSetButtonIsLetGo) {
  SessionRig rig;
  auto wheel = ScriptedInputDevices::Pad("Racing Wheel");
  rig.devices.more_controllers = {wheel};
  rig.StartWith(CtrlOnButton3());
  rig.session.CaptureControllerButton();
  rig.Tick(SessionTimer::ControllerCapture);
  rig.ClearRecords();
  rig.Pad().gone = true;
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.view.lines, (Lines{"* 14:05:09- Joystick lost: Scripted Pad",
                                   "* 14:05:09- Joystick found: Racing Wheel"}));
  wheel->Hold({1});
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.session.CurrentBinding().ControllerButton(), 1);
  EXPECT_EQ(rig.session.CaptureMode(), Capture::Mode::Idle);
}

// The microphone gate through a controller's absence: shut while it is away
// (a sleeping pad must not leave the microphone open), armed once one comes.
TEST(SessionControllers, TheMicrophoneStaysShutWhileTheControllerIsAway) {
  SessionRig rig;
  StoredMap stored = CtrlOnButton3(false);
  stored["Microphone gate"] = "true";
  rig.StartWith(stored);
  rig.session.ToggleBound();
  rig.Pad().Hold({3});
  rig.Tick(SessionTimer::Relay);
  ASSERT_EQ(*rig.output_log, (Lines{"mic arm", "press key 1d", "mic open"}));
  rig.output_log->clear();

  rig.Pad().gone = true;
  rig.session.OnControllersChanged();
  EXPECT_EQ(*rig.output_log, (Lines{"release key 1d", "mic close"}));
  EXPECT_TRUE(rig.session.MicrophoneGateArmed());

  rig.output_log->clear();
  rig.Pad().gone = false;
  rig.devices.arriving = {rig.devices.controller};
  rig.session.OnControllersChanged();
  rig.Tick(SessionTimer::Relay);  // still held as it came: nothing
  rig.Pad().Hold({});
  rig.Tick(SessionTimer::Relay);
  rig.Pad().Hold({3});
  rig.Tick(SessionTimer::Relay);
  EXPECT_EQ(*rig.output_log, (Lines{"press key 1d", "mic open"}));
}

TEST(SessionControllers, TheGateArmsWhenTheFirstControllerComes) {
  SessionRig rig;
  rig.devices.controller_present = false;
  StoredMap stored = CtrlOnButton3(false);
  stored["Microphone gate"] = "true";
  rig.StartWith(stored);
  rig.session.ToggleBound();
  EXPECT_TRUE(rig.output_log->empty());
  rig.devices.arriving = {PadA()};
  rig.session.OnControllersChanged();
  EXPECT_EQ(*rig.output_log, Lines{"mic arm"});
}

TEST(SessionControllers, NothingChangesOnceClosed) {
  SessionRig rig;
  rig.devices.controller_present = false;
  rig.StartWith(CtrlOnButton3());
  rig.session.Close();
  rig.devices.arriving = {PadA()};
  rig.session.OnControllersChanged();
  EXPECT_TRUE(rig.view.journal.empty());
  EXPECT_FALSE(rig.session.ControllerPresent());
}

}  // namespace
}  // namespace pivrel::core::test
