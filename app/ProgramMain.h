// The program's entry routine, shared by the shipped program and the test
// build: the command line, the window system, the application object, one
// Pivrel per settings file, the look, then one run on the real platform.
// Returns the exit status: 0 after a run, --help or --version, and for a
// later start that handed over to the running Pivrel; 1 without a window
// system or when the start failed; 2 for a command line it refuses.
#pragma once

#include <functional>
#include <memory>

namespace pivrel::app {

class ProgramRun;
struct ProgramPlatform;

// `before_start` runs once the run exists, before it starts (the test
// build attaches its drivers there); what it returns is kept until the run
// has ended, then destroyed before the run and the application object.
using RunAttachment = std::function<std::shared_ptr<void>(ProgramRun&)>;
// `adjust_platform` may replace ports of the real platform before the run
// is made (the test build's scripted controller).
using PlatformAdjustment = std::function<void(ProgramPlatform&)>;
int RunPivrel(int& argc, char** argv, const RunAttachment& before_start = {},
              const PlatformAdjustment& adjust_platform = {});

}  // namespace pivrel::app
