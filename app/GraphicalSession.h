// Whether the run can reach its window system, asked before Qt is: Qt
// aborts the process when it cannot connect.
#pragma once

#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace pivrel::app {

// Nothing when the window system Qt will use is there, or when the chosen Qt
// platform needs none (offscreen, minimal, ...); otherwise the one line that
// says what is missing: which variable is unset or which X display refused.
// Reads QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (the command line's
// -platform and -display first).
std::optional<std::string> MissingGraphicalSession(const CommandLine& command);

}  // namespace pivrel::app
