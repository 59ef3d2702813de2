// What the relay needs of the windows: the task monitor log and the error
// box. The windows implement them; tests record them.
#pragma once

#include <string_view>

namespace pivrel::relay {

// The task monitor: a log of lines shown in the main window.
class TaskMonitor {
 public:
  virtual ~TaskMonitor() = default;
  // Appends `line` as the new last line and scrolls it into view.
  virtual void AppendLogLine(std::string_view line) = 0;
};

// A modal error message box with the caption "Pivrel", one OK button and the
// error icon, owned by no window. Returns when the user has closed it; timers
// keep ticking meanwhile.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void ShowError(std::string_view text) = 0;
};

}  // namespace pivrel::relay
