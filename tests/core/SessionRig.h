// A session wired to recorders and scripted devices, for the session tests.
// Not copyable: the session holds references to the other members.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Session.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/fake/ScriptedDevices.h"
#include "support/SessionRecorders.h"

namespace pivrel::core::test {

using Lines = std::vector<std::string>;
using Stores = std::vector<std::pair<std::string, std::string>>;
using StoredMap = std::map<std::string, std::string, std::less<>>;

struct SessionRig {
  SessionRig() = default;
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  platform::fake::ControllerScript& Pad() { return *devices.controller; }
  platform::fake::KeyboardAndMouseScript& KeysAndMouse() { return *devices.keyboard_and_mouse; }

  bool Tick(SessionTimer timer) { return timers.Tick(session, timer); }

  // Starts with `stored` as the settings and expects the start to succeed;
  // then forgets what the start recorded, so a test sees only its own steps.
  void StartWith(StoredMap stored) {
    settings.values = std::move(stored);
    start = session.Start();
    ClearRecords();
  }

  void ClearRecords() {
    view.journal.clear();
    view.lines.clear();
    view.boxes.clear();
    view.failures.clear();
    output_log->clear();
    settings.stores.clear();
  }

  testing::RecordingSessionView view;
  testing::ManualTimers timers;
  testing::FixedClock clock;
  platform::fake::ScriptedInputDevices devices;
  std::shared_ptr<platform::fake::OutputLog> output_log = std::make_shared<platform::fake::OutputLog>();
  platform::fake::RecordingOutput output{output_log};
  platform::fake::RecordingSound sound{output_log};
  platform::fake::MemorySettings settings;
  platform::fake::RecordingMicrophone microphone{output_log};
  testing::RecordingControllerWake wake;
  Session session{SessionPorts{view, timers, clock, devices, output, sound, settings, microphone, wake}};
  Session::StartResult start;
};

// A keyboard binding of controller button 3 to left Ctrl (0x1d), with sounds.
inline StoredMap CtrlOnButton3(bool sounds = true) {
  return {{"Jbutton", "03"}, {"Keyboardkey", "0x1d"}, {"Default device", "Keyboard"},
          {"Sound", sounds ? "true" : "false"}};
}

// The stored identity of the scripted pad (ScriptedInputDevices' default).
inline const std::string kScriptedPadText = "0003:045e:028e:0110 \"Scripted Pad\"";

inline const Lines kCtrlDown = {"sound mikestart.wav", "press key 1d"};
inline const Lines kCtrlUp = {"sound mikestop.wav", "release key 1d"};

}  // namespace pivrel::core::test
