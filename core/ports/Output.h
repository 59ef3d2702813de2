// Where the relay's presses and releases go: a virtual input device, the
// window system, or a recorder in tests.
#pragma once

#include <variant>

#include "core/KeyTable.h"

namespace pivrel::core {

using OutputTarget = std::variant<KeyboardKey, MouseButton>;

// Implementations send a complete report per call (the event and its sync),
// never block and never throw; their failures are told to whoever composed
// the program, once, not to the caller.
class Output {
 public:
  virtual ~Output() = default;
  virtual void Press(const OutputTarget& target) = 0;
  virtual void Release(const OutputTarget& target) = 0;
};

}  // namespace pivrel::core
