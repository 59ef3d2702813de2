// Session::Start: the settings load, the devices' start-up log, what a
// settings problem (a damaged or unreadable store, a value that cannot be
// used, a failed store) leaves, and what a close during a start-up box does.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "CorePrinters.h"
#include "SessionRig.h"
#include "core/Messages.h"

namespace pivrel::core::test {
namespace {

using Outcome = Session::StartResult::Outcome;

const std::string kCantInitKeyboard = "- Error: Can\u00B4t init keyboard";
const std::string kCantInitMouse = "- Error: Can\u00B4t init mouse";
const std::string kKeyRefused = "This key isn\u00B4t supported yet !";
const std::string kMouseRefused = "This Key isn\u00B4t supported yet !";
const Lines kAllWentWell = {"*** Task Monitor ***",          "- DirectInput initialized",
                            "- Enum device created",         "- DirectInput devices ready",
                            "- Joystick data format setup",  "- Setting cooperative level",
                            "- 12 joystick buttons available"};

TEST(SessionStart, DeviceLogForEveryStep) {
  struct Case {
    const char* name;
    std::function<void(platform::fake::ScriptedInputDevices&)> setup;
    bool controller;
    Lines log;
  };
  const Case cases[] = {
      {"everything succeeds with a 12-button controller", nullptr, true, kAllWentWell},
      {"no controller",
       nullptr,
       false,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- Error: find a input device"}},
      {"a 128-button controller",
       [](platform::fake::ScriptedInputDevices& d) { d.controller->button_count = 128; },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Joystick data format setup", "- Setting cooperative level", "- 128 joystick buttons available"}},
      {"a controller without buttons",
       [](platform::fake::ScriptedInputDevices& d) { d.controller->button_count = 0; },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Joystick data format setup", "- Setting cooperative level", "- 0 joystick buttons available"}},
      {"the input system cannot be used",
       [](platform::fake::ScriptedInputDevices& d) { d.setup.input_system_ready = false; },
       false,
       {"*** Task Monitor ***", "- Error: failed to create DirectInput interface", "- Error: find a input device"}},
      {"the controllers cannot be listed",
       [](platform::fake::ScriptedInputDevices& d) { d.setup.controllers_listed = false; },
       false,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Error: failed to enum devices",
        "- Error: find a input device"}},
      {"the listing fails after a controller was opened",
       [](platform::fake::ScriptedInputDevices& d) { d.setup.controllers_listed = false; },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Error: failed to enum devices",
        "- DirectInput devices ready", "- Joystick data format setup", "- Setting cooperative level",
        "- 12 joystick buttons available"}},
      {"keyboard and mouse cannot be opened",
       [](platform::fake::ScriptedInputDevices& d) {
         d.setup.keyboard_opened = false;
         d.setup.mouse_opened = false;
       },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", kCantInitKeyboard,
        kCantInitMouse, "- DirectInput devices ready", "- Joystick data format setup", "- Setting cooperative level",
        "- 12 joystick buttons available"}},
      {"the keyboard cannot be opened and there is no controller",
       [](platform::fake::ScriptedInputDevices& d) { d.setup.keyboard_opened = false; },
       false,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", kCantInitKeyboard,
        "- Error: find a input device"}},
      {"every configuration step fails",
       [](platform::fake::ScriptedInputDevices& d) {
         d.setup.controller_format_set = d.setup.keyboard_format_set = d.setup.mouse_format_set = false;
         d.setup.controller_shared = d.setup.keyboard_shared = d.setup.mouse_shared = false;
         d.controller->button_count.reset();
       },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", "- DirectInput devices ready",
        "- Error: failed to set data format", "- Error: failed to set keyboard data format",
        "- Error: failed to set mouse data format", "- Error: failed to set cooperative level",
        "Error: failed to set keyboard cooperative", "Error: failed to set mouse cooperative",
        "Error: failed getting joystick capabilities"}},
      {"a keyboard that was never opened has no steps to fail",
       [](platform::fake::ScriptedInputDevices& d) {
         d.setup.keyboard_opened = false;
         d.setup.keyboard_format_set = d.setup.keyboard_shared = false;
         d.setup.mouse_shared = false;
       },
       true,
       {"*** Task Monitor ***", "- DirectInput initialized", "- Enum device created", kCantInitKeyboard,
        "- DirectInput devices ready", "- Joystick data format setup", "- Setting cooperative level",
        "Error: failed to set mouse cooperative", "- 12 joystick buttons available"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.devices.controller->button_count = 12;
    if (c.setup) c.setup(rig.devices);
    rig.devices.controller_present = c.controller;

    const auto result = rig.session.Start();
    EXPECT_EQ(result.outcome, Outcome::Started);
    EXPECT_EQ(rig.devices.starts, 1);
    EXPECT_EQ(rig.session.ControllerPresent(), c.controller);
    EXPECT_EQ(rig.view.lines, c.log);
    // Without a controller the box comes before the last line, and the
    // commands go off after it.
    Lines journal = {"sounds shown: off", "gate shown: off"};
    for (const std::string& line : c.log) {
      if (!c.controller && line == "- Error: find a input device") journal.push_back("box: Joystick not found.");
      journal.push_back("line: " + line);
    }
    if (!c.controller) journal.push_back("commands: off");
    EXPECT_EQ(rig.view.journal, journal);
  }
}

TEST(SessionStart, SettingsLoadShowsAppliesAndStoresSoundOnlyWhenNeitherTrueNorFalse) {
  struct Case {
    const char* name;
    StoredMap stored;
    std::string key_label;
    std::string controller_label;
    bool sounds;
    std::optional<OutputTarget> target;
    std::optional<int> button;
    Lines boxes = {};
  };
  const Case cases[] = {
      {"first start", {}, "", "", false, std::nullopt, std::nullopt},
      {"keyboard binding with sounds",
       {{"Jbutton", "03"}, {"Keyboardkey", "0x1d"}, {"Default device", "Keyboard"}, {"Sound", "true"}},
       "Key 0x1d", "Joy 03", true, KeyboardKey{0x1D, 0x11}, 3},
      {"sounds off", {{"Sound", "false"}}, "", "", false, std::nullopt, std::nullopt},
      {"mouse binding; the stored key is left alone",
       {{"MouseButton", "1"}, {"Default device", "Mouse"}, {"Keyboardkey", "0x1d"}},
       "Mouse 01", "", false, MouseButton::Right, std::nullopt},
      {"keyboard chosen but no key stored",
       {{"Default device", "Keyboard"}, {"MouseButton", "2"}}, "", "", false, std::nullopt, std::nullopt},
      {"device text in lower case",
       {{"Default device", "keyboard"}, {"Keyboardkey", "0x1d"}}, "", "", false, std::nullopt, std::nullopt},
      {"device text after a blank",
       {{"Default device", " Keyboard"}, {"Keyboardkey", "0x1d"}}, "", "", false, std::nullopt, std::nullopt},
      // Applied and shown, but only "Keyboard" itself sends the key.
      {"Keyboard followed by more",
       {{"Default device", "Keyboards"}, {"Keyboardkey", "0x1e"}}, "Key 0x1e", "", false, std::nullopt,
       std::nullopt},
      {"one-digit button: shown as read, names no button", {{"Jbutton", "7"}}, "", "Joy 7", false, std::nullopt,
       std::nullopt},
      {"three-character button", {{"Jbutton", "031"}}, "", "Joy 031", false, std::nullopt, 3},
      {"Sound in capitals", {{"Sound", "TRUE"}}, "", "", false, std::nullopt, std::nullopt},
      {"Sound 1", {{"Sound", "1"}}, "", "", false, std::nullopt, std::nullopt},
      {"unsupported key: shown, label still set",
       {{"Default device", "Keyboard"}, {"Keyboardkey", "0x2b"}}, "Key 0x2b", "", false, std::nullopt,
       std::nullopt, {kKeyRefused}},
      {"unsupported mouse button",
       {{"Default device", "Mouse"}, {"MouseButton", "5"}}, "Mouse 05", "", false, std::nullopt, std::nullopt,
       {kMouseRefused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.settings.values = c.stored;
    const auto result = rig.session.Start();
    EXPECT_EQ(result.outcome, Outcome::Started);
    EXPECT_EQ(rig.view.key_label, c.key_label);
    EXPECT_EQ(rig.view.controller_button_label, c.controller_label);
    EXPECT_EQ(rig.view.sounds_enabled, c.sounds);
    EXPECT_EQ(rig.session.SoundsOn(), c.sounds);
    EXPECT_EQ(rig.session.CurrentBinding().Target(), c.target);
    EXPECT_EQ(rig.session.CurrentBinding().ControllerButton(), c.button);
    EXPECT_EQ(rig.view.boxes, c.boxes);
    // Written back only when it was neither "true" nor "false".
    const auto sound = c.stored.find("Sound");
    const bool kept = sound != c.stored.end() && (sound->second == "true" || sound->second == "false");
    EXPECT_EQ(rig.settings.stores, (kept ? Stores{} : Stores{{"Sound", "false"}}));
    EXPECT_EQ(rig.devices.starts, 1);
    // Nothing runs until the user binds.
    EXPECT_EQ(rig.timers.Running(), "none");
    EXPECT_FALSE(rig.session.Bound());
  }
}

// No settings problem ends the start: each is said once (as the
// application's error display shows an error), what cannot be used is left
// empty for the run, everything else is loaded, and the devices come up.
TEST(SessionStart, SettingsProblemsAreSaidOnceAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::function<void(platform::fake::MemorySettings&)> setup;
    Lines failures;
    std::string key_label;
    std::string controller_label;
    std::optional<OutputTarget> target;
    bool sounds;
    Stores stores;
  };
  const Case cases[] = {
      {"the store cannot be read: the defaults, nothing written",
       [](auto& s) {
         s.values = CtrlOnButton3();
         s.load_status = SettingsLoad::Status::Unreadable;
         s.load_failed_value = "Jbutton";
       },
       {"Failed to get data for 'Jbutton'"}, "", "", std::nullopt, false, {}},
      {"Sound is no text: left as it is",
       [](auto& s) {
         s.values = CtrlOnButton3();
         s.not_text = {"Sound"};
       },
       {"Invalid data type for 'Sound'"}, "Key 0x1d", "Joy 03", KeyboardKey{0x1D, 0x11}, false, {}},
      {"two values are no text: each said",
       [](auto& s) {
         s.values = CtrlOnButton3();
         s.not_text = {"Keyboardkey", "Jbutton"};
       },
       {"Invalid data type for 'Jbutton'", "Invalid data type for 'Keyboardkey'"}, "", "", std::nullopt, true, {}},
      {"a key code that is no number: no label, no key",
       [](auto& s) { s.values = {{"Default device", "Keyboard"}, {"Keyboardkey", "0x1g"}, {"Jbutton", "03"}}; },
       {"'0x1g' is not a valid integer value"}, "", "Joy 03", std::nullopt, false, {{"Sound", "false"}}},
      {"a mouse button that is no number",
       [](auto& s) { s.values = {{"Default device", "Mouse"}, {"MouseButton", "abc"}, {"Sound", "true"}}; },
       {"'abc' is not a valid integer value"}, "", "", std::nullopt, true, {}},
      {"Sound cannot be stored: the switch works all the same",
       [](auto& s) {
         s.values = CtrlOnButton3();
         s.values.erase("Sound");
         s.refused = {"Sound"};
       },
       {"Failed to set data for 'Sound'"}, "Key 0x1d", "Joy 03", KeyboardKey{0x1D, 0x11}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.devices.controller->button_count = 12;
    c.setup(rig.settings);
    const auto result = rig.session.Start();
    EXPECT_EQ(result.outcome, Outcome::Started);
    EXPECT_EQ(rig.view.failures, c.failures);
    EXPECT_TRUE(rig.view.boxes.empty());
    EXPECT_EQ(rig.view.key_label, c.key_label);
    EXPECT_EQ(rig.view.controller_button_label, c.controller_label);
    EXPECT_EQ(rig.session.CurrentBinding().Target(), c.target);
    EXPECT_EQ(rig.session.SoundsOn(), c.sounds);
    EXPECT_EQ(rig.settings.stores, c.stores);
    EXPECT_EQ(rig.devices.starts, 1);
    EXPECT_EQ(rig.view.lines, kAllWentWell);
  }
}

// A store that fails later is said once per attempt and the run goes on;
// an unreadable store is never written, whatever the user does.
TEST(SessionStart, LaterStoresAfterASettingsProblem) {
  SessionRig refusing;
  refusing.settings.refused = {"Sound", "Jbutton"};
  refusing.devices.controller->button_count = 12;
  refusing.session.Start();
  refusing.ClearRecords();
  refusing.session.ChooseSounds(true);
  EXPECT_TRUE(refusing.session.SoundsOn());
  refusing.session.CaptureControllerButton();
  refusing.Tick(SessionTimer::ControllerCapture);
  refusing.Pad().Hold({4});
  refusing.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(refusing.session.CurrentBinding().ControllerButton(), 4);
  EXPECT_EQ(refusing.view.failures, (Lines{"Failed to set data for 'Sound'", "Failed to set data for 'Jbutton'"}));

  SessionRig unreadable;
  unreadable.settings.load_status = SettingsLoad::Status::Unreadable;
  unreadable.settings.load_failed_value = "Jbutton";
  unreadable.session.Start();
  unreadable.session.ChooseSounds(true);
  EXPECT_TRUE(unreadable.session.SoundsOn());
  EXPECT_TRUE(unreadable.settings.stores.empty());
  EXPECT_EQ(unreadable.view.failures, Lines{"Failed to get data for 'Jbutton'"});
}

// A settings file that cannot be parsed is said once and then left alone:
// the run goes on with the defaults and stores nothing, whatever the user does.
TEST(SessionStart, DamagedSettingsAreSaidOnceAndNeverWritten) {
  SessionRig rig;
  rig.settings.load_status = SettingsLoad::Status::Damaged;
  rig.settings.location = "/home/a/.config/Zeq Software/Pivrel.conf";
  rig.devices.controller->button_count = 12;
  const auto result = rig.session.Start();

  EXPECT_EQ(result.outcome, Outcome::Started);
  ASSERT_EQ(rig.view.boxes, Lines{DamagedSettingsText("/home/a/.config/Zeq Software/Pivrel.conf")});
  EXPECT_NE(rig.view.boxes[0].find("/home/a/.config/Zeq Software/Pivrel.conf"), std::string::npos);
  EXPECT_EQ(rig.view.journal.front(), "box: " + rig.view.boxes[0]);  // before anything else
  EXPECT_EQ(rig.view.key_label, "");
  EXPECT_EQ(rig.view.controller_button_label, "");
  EXPECT_EQ(rig.view.sounds_enabled, false);
  EXPECT_EQ(rig.view.lines, kAllWentWell);
  EXPECT_EQ(rig.devices.starts, 1);

  // Captures and the sounds switch work, for this run only.
  rig.ClearRecords();
  rig.session.ToggleBound();
  rig.session.CaptureControllerButton();
  rig.Tick(SessionTimer::ControllerCapture);
  rig.Pad().Hold({4});
  rig.Tick(SessionTimer::ControllerCapture);
  EXPECT_EQ(rig.view.controller_button_label, "Joy 04");
  EXPECT_EQ(rig.session.CurrentBinding().ControllerButton(), 4);

  rig.session.CaptureKeyOrMouseButton();
  rig.Tick(SessionTimer::KeyCapture);
  rig.KeysAndMouse().HoldKeys({0x2b});  // unsupported: the box, and still nothing stored
  rig.Tick(SessionTimer::KeyCapture);
  rig.session.CaptureKeyOrMouseButton();
  rig.Tick(SessionTimer::KeyCapture);
  rig.KeysAndMouse().HoldKeys({0x1d});
  rig.Tick(SessionTimer::KeyCapture);
  EXPECT_EQ(rig.view.key_label, "Key 0x1d");
  EXPECT_EQ(rig.view.prompt, std::nullopt);

  rig.session.ChooseSounds(true);
  EXPECT_TRUE(rig.session.SoundsOn());
  rig.Tick(SessionTimer::Relay);  // button 4 still held: the new binding presses, with its sound
  EXPECT_EQ(*rig.output_log, (Lines{"sound mikestart.wav", "press key 1d"}));

  EXPECT_EQ(rig.view.boxes, Lines{kKeyRefused});
  EXPECT_TRUE(rig.view.failures.empty());
  EXPECT_TRUE(rig.settings.stores.empty());
}

// The user can close the program (from the tray) while a start-up box is up.
// The start then ends at once: nothing more is shown or stored, and devices
// are not brought up when the box came during the settings load.
TEST(SessionStart, CloseWhileAStartUpBoxIsUpEndsTheStart) {
  struct Case {
    const char* name;
    std::function<void(SessionRig&)> setup;
    std::string box;
    int device_starts;
    Stores stores;  // made before the box
  };
  const Case cases[] = {
      {"the damaged-settings box",
       [](SessionRig& r) { r.settings.load_status = SettingsLoad::Status::Damaged; },
       DamagedSettingsText("/memory/Pivrel.conf"), 0, {}},
      {"an unsupported stored key",
       [](SessionRig& r) { r.settings.values = {{"Default device", "Keyboard"}, {"Keyboardkey", "0x2b"}}; },
       kKeyRefused, 0, {}},
      {"an unsupported stored mouse button",
       [](SessionRig& r) { r.settings.values = {{"Default device", "Mouse"}, {"MouseButton", "7"}}; },
       kMouseRefused, 0, {}},
      {"no controller", [](SessionRig& r) { r.devices.controller_present = false; }, "Joystick not found.", 1,
       {{"Sound", "false"}}},
      {"a value that is no text",
       [](SessionRig& r) {
         r.settings.values = CtrlOnButton3();
         r.settings.not_text = {"Jbutton"};
       },
       "Invalid data type for 'Jbutton'", 0, {}},
      {"a key code that is no number",
       [](SessionRig& r) { r.settings.values = {{"Default device", "Keyboard"}, {"Keyboardkey", "zz"}}; },
       "'zz' is not a valid integer value", 0, {}},
      {"Sound refused", [](SessionRig& r) { r.settings.refused = {"Sound"}; }, "Failed to set data for 'Sound'", 0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    c.setup(rig);
    std::size_t journal_after_close = 0;
    const auto close = [&](std::string_view) {
      rig.session.Close();
      journal_after_close = rig.view.journal.size();
    };
    rig.view.during_error_box = close;
    rig.view.during_failure = close;
    const auto result = rig.session.Start();

    EXPECT_EQ(result.outcome, Outcome::Closed);
    Lines shown = rig.view.boxes;
    shown.insert(shown.end(), rig.view.failures.begin(), rig.view.failures.end());
    EXPECT_EQ(shown, Lines{c.box});
    EXPECT_EQ(rig.view.journal.size(), journal_after_close);
    EXPECT_EQ(rig.settings.stores, c.stores);
    EXPECT_EQ(rig.devices.starts, c.device_starts);
    EXPECT_EQ(rig.view.commands_enabled, std::nullopt);
    EXPECT_EQ(rig.timers.Running(), "none");
    // Nothing runs afterwards either.
    rig.session.OnTimer(SessionTimer::Relay);
    rig.session.OnTimer(SessionTimer::KeyCapture);
    EXPECT_EQ(rig.view.journal.size(), journal_after_close);
    EXPECT_EQ(rig.devices.keyboard_and_mouse->reads, 0);
  }
}

}  // namespace
}  // namespace pivrel::core::test
