// What the relay and the device start-up need of the main window: enabling
// its three command buttons and its three timers. The window implements it;
// tests record it.
#pragma once

namespace pivrel::relay {

enum class CommandButton { Button1, Button2, Button3 };  // "Bind", "Set Button", "Set Key"
enum class WindowTimer { Timer1, SetTimer1, SetTimer2 };  // relay, button capture, key capture

class MainWindowControls {
 public:
  virtual ~MainWindowControls() = default;
  virtual void SetButtonEnabled(CommandButton button, bool enabled) = 0;
  virtual void SetTimerEnabled(WindowTimer timer, bool enabled) = 0;
  virtual bool IsTimerEnabled(WindowTimer timer) const = 0;
};

}  // namespace pivrel::relay
