// Capture: "Set Button" and "Set Key" let the user pick the controller
// button and the key or mouse button by pressing them. Each arms a capture
// timer; its ticks read the devices, bring up the prompt window modally
// (later ticks then run inside the prompt's own loop) and bind the first
// press they see: settings text, label, stored value and, for a key or
// mouse button, the output parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "relay/AppState.h"
#include "relay/MainWindowControls.h"
#include "relay/Notices.h"

namespace pivrel::relay {

inline constexpr std::string_view kJoystickPrompt = "Please press a joystick button !";
inline constexpr std::string_view kKeyPrompt = "         Please press a key !";
inline constexpr const char* kGetStateFailedCaptureLine = "Error: failed getting state";
constexpr int kEscapeKey = 27;  // virtual key of Esc

// What the capture needs of the windows besides the timers.
class CaptureWindows {
 public:
  virtual ~CaptureWindows() = default;
  virtual void SetKeyLabel(std::string_view caption) = 0;     // Label1 of the main window
  virtual void SetButtonLabel(std::string_view caption) = 0;  // Label2 of the main window
  virtual std::string Label4Caption() const = 0;              // "1" while the relay is bound
  virtual void SetPromptText(std::string_view text) = 0;      // StaticText1 of the prompt
  virtual bool PromptShowing() const = 0;
  // Shows the prompt modally: returns once it has been closed; timer ticks
  // keep running meanwhile.
  virtual void ShowPromptModal() = 0;
  // Asks the prompt to close; takes effect when control is back in the
  // prompt's loop. Nothing when it is not showing.
  virtual void ClosePrompt() = 0;
};

// Writes one setting (name, value); throws when the store refuses it.
using SettingWriter = std::function<void(std::string_view name, std::string_view value)>;

class Capture {
 public:
  // All references must outlive the capture.
  Capture(AppState& state, MainWindowControls& controls, CaptureWindows& windows, TaskMonitor& log,
          ErrorBox& errors, SettingWriter store);

  // "Set Button": holds the relay's timer off and arms the button capture.
  void Button2Click();
  // "Set Key": arms the key capture; the relay keeps running.
  void Button3Click();

  // One tick of each capture (33 ms and 50 ms timers). A failed store ends
  // the capture (timer off, prompt closed, relay restored when bound) and
  // its error passes to the caller, to be shown once.
  void CaptureJoystickButton();
  void CaptureKeyOrMouseButton();

  // The prompt window's key-down handler: Esc cancels the capture; other
  // keys do nothing.
  void FormKeyDown(int virtual_key);

  // The program is closing while a capture may be up: a tick that resumes
  // after its prompt closed ends without touching a device.
  void Shutdown() { shutting_down_ = true; }

  // What binding a key and binding a mouse button differ in.
  struct BindingKind {
    const char* label_prefix;           // of Label1: "Key ", "Mouse 0"
    const char* device;                 // TargetDevice and "Default device"
    const char* setting;                // the stored value's name
    std::string AppState::*code_text;   // BoundKeyCode or BoundMouseButton
  };

 private:
  void EndButtonCapture();
  void BindJoystickButton(const char* text);
  void BindKeyOrMouseButton(const BindingKind& kind, const char* text);
  bool ReadJoystickState(platform::DIJOYSTATE2& js);

  AppState& state_;
  MainWindowControls& controls_;
  CaptureWindows& windows_;
  TaskMonitor& log_;
  ErrorBox& errors_;
  SettingWriter store_;
  bool shutting_down_ = false;
  bool store_failed_ = false;  // the current capture ended on a failed store
};

}  // namespace pivrel::relay
