// Recorders for the session's view, timers and clock, for the core's tests
// and for any test that drives a core::Session without a window system.
//
// The view keeps what each call leaves on screen and one journal of every
// call in order, so a test can check both the end state and the sequence
// ("the box came before the line"). Its modal calls can run a callback while
// they are "up", as a real modal loop runs timer ticks and clicks.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Session.h"
#include "core/ports/ControllerWake.h"
#include "core/ports/SessionView.h"

namespace pivrel::testing {

class RecordingSessionView final : public core::SessionView {
 public:
  void AppendLine(std::string_view line) override {
    lines.emplace_back(line);
    Note("line: ", line);
  }
  void ShowErrorBox(std::string_view text) override {
    boxes.emplace_back(text);
    Note("box: ", text);
    if (during_error_box) during_error_box(text);
  }
  void ShowFailure(std::string_view message) override {
    failures.emplace_back(message);
    Note("failure: ", message);
    if (during_failure) during_failure(message);
  }
  void ShowControllerButtonLabel(std::string_view text) override {
    controller_button_label = text;
    Note("joy label: ", text);
  }
  void ShowKeyLabel(std::string_view text) override {
    key_label = text;
    Note("key label: ", text);
  }
  void ShowBound(bool shown_bound) override {
    bound = shown_bound;
    Note("bound: ", shown_bound ? "yes" : "no");
  }
  void EnableCommands(bool enabled) override {
    commands_enabled = enabled;
    Note("commands: ", enabled ? "on" : "off");
  }
  void ShowSoundsEnabled(bool enabled) override {
    sounds_enabled = enabled;
    Note("sounds shown: ", enabled ? "on" : "off");
  }
  void ShowMicrophoneGate(bool on) override {
    microphone_gate = on;
    Note("gate shown: ", on ? "on" : "off");
  }
  void ShowMicrophoneOpen(bool open) override {
    microphone_open = open;
    Note("microphone shown: ", open ? "open" : "closed");
  }
  void ShowPrompt(std::string_view text) override {
    prompt = std::string(text);
    Note("prompt: ", text);
  }
  // Hiding a prompt that is not up changes nothing, so it is not journalled.
  void HidePrompt() override {
    if (!prompt) return;
    prompt.reset();
    Note("prompt closed", "");
  }

  // Run while a box or failure is "up"; the session may be called from here.
  std::function<void(std::string_view)> during_error_box;
  std::function<void(std::string_view)> during_failure;

  std::vector<std::string> journal;
  std::vector<std::string> lines;
  std::vector<std::string> boxes;
  std::vector<std::string> failures;
  std::string controller_button_label;  // empty: never shown
  std::string key_label;                // empty: never shown
  std::optional<bool> bound;            // nothing: never shown
  std::optional<bool> commands_enabled;  // nothing: never touched
  std::optional<bool> sounds_enabled;   // nothing: never shown
  std::optional<bool> microphone_gate;  // nothing: never shown
  bool microphone_open = false;
  std::optional<std::string> prompt;    // the prompt up now, if any

 private:
  void Note(std::string_view what, std::string_view text) { journal.push_back(std::string(what) + std::string(text)); }
};

// Timers that tick only when the test says so.
class ManualTimers final : public core::SessionTimers {
 public:
  void SetRunning(core::SessionTimer timer, bool running) override { running_[Index(timer)] = running; }

  bool IsRunning(core::SessionTimer timer) const { return running_[Index(timer)]; }

  // The running timers as "relay", "controller capture", "key capture",
  // joined by ", "; "none" when none runs. Reads well in a table of cases.
  std::string Running() const {
    static constexpr std::array<const char*, 3> kNames = {"relay", "controller capture", "key capture"};
    std::string text;
    for (std::size_t i = 0; i < running_.size(); ++i) {
      if (!running_[i]) continue;
      if (!text.empty()) text += ", ";
      text += kNames[i];
    }
    return text.empty() ? "none" : text;
  }

  // One tick of `timer`, as a real timer would deliver it: only while it
  // runs. True when it ticked.
  bool Tick(core::Session& session, core::SessionTimer timer) const {
    if (!IsRunning(timer)) return false;
    session.OnTimer(timer);
    return true;
  }

 private:
  static std::size_t Index(core::SessionTimer timer) {
    switch (timer) {
      case core::SessionTimer::Relay: return 0;
      case core::SessionTimer::ControllerCapture: return 1;
      case core::SessionTimer::KeyCapture: return 2;
    }
    return 0;
  }

  std::array<bool, 3> running_{};
};

// The controller the session wants to be woken for, and every change of it.
class RecordingControllerWake final : public core::ControllerWake {
 public:
  void Watch(core::Controller* controller) override {
    if (controller != watched) changes.push_back(controller);
    watched = controller;
  }
  core::Controller* watched = nullptr;
  std::vector<core::Controller*> changes;
};

class FixedClock final : public core::Clock {
 public:
  std::string TimeOfDayText() override { return time; }
  std::string time = "14:05:09";
};

}  // namespace pivrel::testing
