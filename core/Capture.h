// The capture behind "Set Button" and "Set Key": a state machine fed one
// device read per tick. The first tick opens the prompt; a later tick that
// sees a press tells what to bind; the session carries the steps out. Never
// calls out, so it cannot be re-entered.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/KeyTable.h"
#include "core/ports/InputDevices.h"

namespace pivrel::core {

inline constexpr std::string_view kControllerPrompt = "Please press a joystick button !";
inline constexpr std::string_view kKeyPrompt = "         Please press a key !";

class Capture {
 public:
  enum class Mode { Idle, ControllerButton, KeyOrMouse };

  // What one controller-button tick asks for.
  struct ButtonStep {
    enum class Action {
      None,        // keep waiting
      OpenPrompt,  // put the prompt up; nothing is read this tick
      ReadFailed,  // the read failed: the capture has ended
      Bind,        // bind `button`: the capture has ended
    };
    Action action = Action::None;
    int button = 0;
  };

  // What one key-capture tick asks for: bind the key first (when there is
  // one), then each mouse button in turn, so the last one wins.
  struct KeyStep {
    bool open_prompt = false;
    std::optional<std::uint8_t> key_code;
    std::array<std::optional<MouseButton>, kMouseButtonCount> mouse_buttons{};
    bool Binds() const;
  };

  Mode CurrentMode() const { return mode_; }
  bool PromptOpen() const { return prompt_open_; }

  // Arms a capture; an armed one is replaced.
  void Start(Mode mode);
  // Ends whatever capture is armed (bound elsewhere, cancelled, closing).
  void End();

  // Controller-button tick. Buttons numbered 100 and above have three digits,
  // which the stored two-digit text cannot name: they are never bound. The
  // lowest held button is the one bound.
  ButtonStep OnControllerRead(const ControllerRead& read);
  // Key tick. The lowest held key is the one bound.
  KeyStep OnHeldInput(const HeldInput& held);

 private:
  Mode mode_ = Mode::Idle;
  bool prompt_open_ = false;
};

inline constexpr int kBindableControllerButtons = 100;

}  // namespace pivrel::core
