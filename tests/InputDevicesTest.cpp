#include "relay/InputDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fake/ScriptedInput.h"
#include "support/RecordingNotices.h"

namespace pivrel::relay {
namespace {

using namespace platform;
using platform::fake::DeviceOp;
using platform::fake::ScriptedInputSystem;
using Lines = std::vector<std::string>;

class RecordingControls final : public MainWindowControls {
 public:
  void SetButtonEnabled(CommandButton button, bool enabled) override {
    calls.push_back(std::string(enabled ? "enable " : "disable ") + "Button" +
                    std::to_string(static_cast<int>(button) + 1));
  }
  void SetTimerEnabled(WindowTimer timer, bool enabled) override {
    static const char* const names[] = {"Timer1", "SetTimer1", "SetTimer2"};
    calls.push_back(std::string(enabled ? "enable " : "disable ") + names[static_cast<int>(timer)]);
  }
  bool IsTimerEnabled(WindowTimer) const override { return false; }
  Lines calls;
};

const Lines kDisableButtons = {"disable Button1", "disable Button2", "disable Button3"};
const std::string kCantInitKeyboard = "- Error: Can\u00B4t init keyboard";
const std::string kCantInitMouse = "- Error: Can\u00B4t init mouse";

struct StartCase {
  const char* name;
  std::function<void(ScriptedInputSystem&)> setup;
  Lines log;
  bool no_joystick;
  const char* joystick = nullptr;  // the controller in use, if any
};

TEST(StartInputDevices, LogLinesAndOutcomeForEveryStep) {
  const auto pad = [](ScriptedInputSystem& s) { s.AddController("pad", 12); };
  const StartCase cases[] = {
      {"everything succeeds with a 12-button controller",
       pad,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Joystick data format setup", "- Setting cooperative level", "- 12 joystick buttons available"},
       false,
       "pad"},
      {"no controller",
       [](ScriptedInputSystem&) {},
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- Error: find a input device"},
       true},
      {"the first controller cannot be created, the second can",
       [](ScriptedInputSystem& s) {
         s.AddController("broken", 4, DIERR_ACCESSDENIED);
         s.AddController("second", 128);
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Joystick data format setup", "- Setting cooperative level", "- 128 joystick buttons available"},
       false,
       "second"},
      {"two controllers: the first is used",
       [](ScriptedInputSystem& s) {
         s.AddController("first", 0);
         s.AddController("second", 12);
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Joystick data format setup", "- Setting cooperative level", "- 0 joystick buttons available"},
       false,
       "first"},
      {"the root cannot be created",
       [](ScriptedInputSystem& s) {
         s.AddController("pad");
         s.create_root_result = DIERR_GENERIC;
       },
       {"*** Task Monitor ***", "- Error: failed to create DirectInput interface", "- Error: find a input device"},
       true},
      {"the enumeration fails without a controller",
       [](ScriptedInputSystem& s) {
         s.AddController("pad");
         s.enum_result = DIERR_GENERIC;
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Error: failed to enum devices",
        "- Error: find a input device"},
       true},
      {"the enumeration reports failure after opening a controller",
       [](ScriptedInputSystem& s) {
         s.AddController("pad");
         s.enum_result = DIERR_GENERIC;
         s.enum_reports_before_failing = true;
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Error: failed to enum devices",
        "- DirectInput devices ready", "- Joystick data format setup", "- Setting cooperative level",
        "- 12 joystick buttons available"},
       false,
       "pad"},
      {"keyboard and mouse cannot be created",
       [&](ScriptedInputSystem& s) {
         pad(s);
         s.create_keyboard_result = DIERR_ACCESSDENIED;
         s.create_mouse_result = DIERR_ACCESSDENIED;
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", kCantInitKeyboard,
        kCantInitMouse, "- DirectInput devices ready", "- Joystick data format setup", "- Setting cooperative level",
        "- 12 joystick buttons available"},
       false,
       "pad"},
      {"keyboard fails without a controller",
       [](ScriptedInputSystem& s) { s.create_keyboard_result = DIERR_GENERIC; },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", kCantInitKeyboard,
        "- Error: find a input device"},
       true},
      {"every configuration step fails",
       [&](ScriptedInputSystem& s) {
         pad(s);
         for (auto* script : {s.controllers[0].script.get(), s.keyboard.get(), s.mouse.get()}) {
           script->Queue(DeviceOp::SetDataFormat, {DIERR_GENERIC});
           script->Queue(DeviceOp::SetCooperativeLevel, {DIERR_GENERIC});
         }
         s.controllers[0].script->Queue(DeviceOp::GetCapabilities, {DIERR_GENERIC});
       },
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Error: failed to set data format", "- Error: failed to set keyboard data format",
        "- Error: failed to set mouse data format", "- Error: failed to set cooperative level",
        "Error: failed to set keyboard cooperative", "Error: failed to set mouse cooperative",
        "Error: failed getting joystick capabilities"},
       false,
       "pad"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInputSystem system;
    c.setup(system);
    AppState state;
    RecordingControls controls;
    testing::RecordingTaskMonitor log;
    testing::RecordingErrorBox errors;
    StartInputDevices(state, system.Factory(), 0x42, controls, log, errors);

    EXPECT_EQ(log.lines, c.log);
    EXPECT_EQ(state.NoJoystick, c.no_joystick);
    EXPECT_EQ(errors.shown, c.no_joystick ? Lines{"Joystick not found."} : Lines{});
    EXPECT_EQ(controls.calls, c.no_joystick ? kDisableButtons : Lines{});
    if (c.joystick) {
      ASSERT_NE(state.JoystickDevice, nullptr);
      EXPECT_EQ(state.JoystickDevice->Name(), c.joystick);
    } else {
      EXPECT_EQ(state.JoystickDevice, nullptr);
    }
    // Nothing is acquired at start.
    for (const auto& e : system.journal->Entries()) EXPECT_EQ(e.find("Acquire"), std::string::npos) << e;
  }
}

TEST(StartInputDevices, CallsInOrderAndNothingOnMissingDevices) {
  ScriptedInputSystem system;
  system.AddController("broken", 4, DIERR_ACCESSDENIED);
  system.AddController("pad");
  system.AddController("never looked at");
  system.create_mouse_result = DIERR_GENERIC;
  AppState state;
  RecordingControls controls;
  testing::RecordingTaskMonitor log;
  testing::RecordingErrorBox errors;
  StartInputDevices(state, system.Factory(), 0x42, controls, log, errors);
  EXPECT_EQ(system.journal->Entries(),
            (Lines{"DirectInput8Create", "EnumDevices", "CreateDevice broken", "CreateDevice pad",
                   "CreateDevice GUID_SysKeyboard", "CreateDevice GUID_SysMouse", "pad.SetDataFormat",
                   "keyboard.SetDataFormat", "pad.SetCooperativeLevel", "keyboard.SetCooperativeLevel",
                   "pad.GetCapabilities"}));
}

TEST(StopInputDevices, TimersFirstThenEachDeviceUnacquiredAndReleasedInOrder) {
  ScriptedInputSystem system;
  auto pad = system.AddController("pad");
  AppState state;
  RecordingControls controls;
  testing::RecordingTaskMonitor log;
  testing::RecordingErrorBox errors;
  StartInputDevices(state, system.Factory(), 0x42, controls, log, errors);
  state.JoystickDevice->Acquire();
  system.journal->Clear();

  StopInputDevices(state, controls);
  EXPECT_EQ(controls.calls, (Lines{"disable Timer1", "disable SetTimer1", "disable SetTimer2"}));
  EXPECT_EQ(system.journal->Entries(), (Lines{"pad.Unacquire", "pad.Release", "keyboard.Unacquire",
                                              "keyboard.Release", "mouse.Unacquire", "mouse.Release"}));
  EXPECT_TRUE(pad->released);
  EXPECT_FALSE(pad->acquired);
  EXPECT_NE(state.DirectInputRoot, nullptr);
}

TEST(StopInputDevices, AfterAStartWithoutControllerTouchesNothing) {
  ScriptedInputSystem system;  // keyboard and mouse exist, no controller
  AppState state;
  RecordingControls controls;
  testing::RecordingTaskMonitor log;
  testing::RecordingErrorBox errors;
  StartInputDevices(state, system.Factory(), 0x42, controls, log, errors);
  controls.calls.clear();
  system.journal->Clear();

  StopInputDevices(state, controls);
  EXPECT_EQ(controls.calls, Lines{});
  EXPECT_EQ(system.journal->Entries(), Lines{});
  EXPECT_FALSE(system.keyboard->released);
}

}  // namespace
}  // namespace pivrel::relay
